/*
 * Builds the About dialog in code: a header of logo, title, subtitle and version badge, then a
 * description, a link to the product page, credits and an Ok button. The splash window has no
 * child widgets; its paintEvent draws the icon and texts over a gradient. Both show the version
 * from kIdeVersion.
 */
#include "ide/shell/views/about_box.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "ide/icons/icons.h"

// A tool window kept above the others; the fixed width of 480 and the word-wrapped description let
// the height follow the text.
TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("About ZORV"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);

  auto* header = new QHBoxLayout;
  auto* logo = new QLabel;
  logo->setPixmap(ZorvIcon(QStringLiteral("zorv")).pixmap(64, 64));
  header->addWidget(logo);
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("ZORV IDE"));
  title->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold;"));
  auto* subtitle = new QLabel(QStringLiteral("INTEGRATED DEVELOPMENT ENVIRONMENT"));
  subtitle->setStyleSheet(QStringLiteral("color: #9AA0A6; letter-spacing: 2px;"));
  auto* version = new QLabel(QStringLiteral("Version ") + QLatin1String(kIdeVersion));
  version->setStyleSheet(QStringLiteral("background: #FFA500; color: #1E1F22; font-weight: bold;"
                                        " border-radius: 8px; padding: 2px 10px;"));
  // The Maximum horizontal policy keeps the badge as wide as its text instead of the whole column.
  version->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  titles->addWidget(title);
  titles->addWidget(subtitle);
  titles->addWidget(version);
  // Stretch factor 1 gives the titles all the width left beside the logo.
  header->addLayout(titles, 1);
  layout->addLayout(header);

  auto* target = new QLabel(QStringLiteral("IDE for ESP32 and Windows Development"));
  target->setStyleSheet(QStringLiteral("font-weight: bold; margin-top: 10px;"));
  layout->addWidget(target);
  auto* description = new QLabel(QStringLiteral(
      "An integrated environment for programs of the ZORV VM: a code editor with syntax colouring, "
      "completion and live error checking, a debugger with breakpoints and watches, git source control, "
      "image and sprite editing, ESP32 flashing and LittleFS management, a serial monitor and I2C driver "
      "configuration."));
  description->setWordWrap(true);
  layout->addWidget(description);

  // The slot ignores the activated href and opens kProductWebPage itself.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:#589DF6;\">%1</a>").arg(QLatin1String(kProductWebPage)));
  // Only the mouse can activate the link; the keyboard cannot.
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(link, &QLabel::linkActivated, this, &TAboutForm::Label4Click);
  layout->addWidget(link);
  auto* credits = new QLabel(QStringLiteral("Built with Qt, QScintilla and SDL2.\nThe ZORV language, VM, compiler and IDE."));
  credits->setStyleSheet(QStringLiteral("color: #9AA0A6;"));
  layout->addWidget(credits);

  auto* ok = new QPushButton(QStringLiteral("Ok"));
  connect(ok, &QPushButton::clicked, this, &TAboutForm::BitBtn1Click);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  setFixedWidth(480);
}

void TAboutForm::Label4Click() { QDesktopServices::openUrl(QUrl(QLatin1String(kProductWebPage))); }

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(1024, 660);
  // Centred on the primary screen's available area; without a primary screen the window keeps its
  // default position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, width(), height());
  background.setColorAt(0, QColor(0x1E, 0x1F, 0x22));
  background.setColorAt(1, QColor(0x2B, 0x1A, 0x10));
  painter.fillRect(rect(), background);
  // The icon and the texts beside it, centred as one block.
  const int icon = 240;
  const int textWidth = 560;
  // The block is 240 + 48 + 560 = 848 px wide, so in 1024 × 660 left = (1024 − 848) / 2 = 88 and
  // top = (660 − 240) / 2 = 210.
  const int left = (width() - icon - 48 - textWidth) / 2;
  const int top = (height() - icon) / 2;
  ZorvIcon(QStringLiteral("zorv")).paint(&painter, QRect(left, top, icon, icon));
  const int textLeft = left + icon + 48;
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setBold(true);
  title.setPixelSize(96);
  painter.setFont(title);
  painter.setPen(QColor(0xFF, 0xA5, 0x00));
  // The 96 px title is centred vertically in a 120 px band starting 10 px below the icon's top.
  painter.drawText(QRect(textLeft, top + 10, textWidth, 120), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZORV IDE"));
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(24);
  painter.setFont(small);
  painter.setPen(QColor(0xDF, 0xE1, 0xE5));
  // The version line starts 140 px below the icon's top and the tagline 46 px further down, both
  // indented 6 px from the title.
  painter.drawText(QRect(textLeft + 6, top + 140, textWidth, 40), Qt::AlignLeft,
                   QStringLiteral("Version ") + QLatin1String(kIdeVersion));
  painter.setPen(QColor(0x9A, 0xA0, 0xA6));
  painter.drawText(QRect(textLeft + 6, top + 186, textWidth, 40), Qt::AlignLeft,
                   QStringLiteral("Games for the desktop and ESP32 boards"));
}
