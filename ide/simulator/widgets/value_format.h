// The knob's and the light sensor's ValueFormat: a printf-style format with
// one floating argument. The format is never handed to printf: this accepts
// text with "%%" and exactly one %[flags][width][.precision] conversion of
// kind f, e, E, g or G, and formats with "%.0f" anything else.
#pragma once

#include <QString>

QString FormatValue(const QString& format, double value);
