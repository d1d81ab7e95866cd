// The catalogue of the IDE's forms: one registration per window, by form name.
#pragma once

class FormRegistry;

void RegisterIdeForms(FormRegistry& forms);
