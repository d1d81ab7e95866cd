// The Network page's MQTT group (the one the Windows VM configuration shows
// too): the page's own captions, and every control bound to the settings
// (edited as a person does: typing, clicking, choosing).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "ide/esp32/views/network_page.h"
#include "ide/support/grid_captions.h"
#include "window_support.h"

namespace {

// Setting the index alone does not emit activated, which Qt sends only for a user's choice, so
// emitting it here makes the page react as it would to a person picking the entry.
void Choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

TEST_F(Esp32WindowTest, NetworkPageMqttGroupHasThePagesCaptionsAndEditsTheSettings) {
  TFormESP32& form = Open();
  Esp32NetworkPage& page = *form.network;
  EXPECT_EQ(page.CheckBoxMQTTEnable->text(), QStringLiteral("Enable   "));
  // GridCaptions reads the labels of the grid that holds the broker field, in layout order, so
  // this also checks their order.
  EXPECT_EQ(GridCaptions(*page.EditMQTTServer->parentWidget()),
            QStringList({QStringLiteral("Broker : "), QStringLiteral("Port :"), QStringLiteral("QoS: "),
                         QStringLiteral("Client ID: "), QStringLiteral("User: "), QStringLiteral("Password: "),
                         QStringLiteral("Will Topic: "), QStringLiteral("Will Message: "), QStringLiteral("Will QoS: "),
                         QStringLiteral("Interval ms: ")}));
  EXPECT_EQ(page.EditMQTTPassword->echoMode(), QLineEdit::Password);
  // Fifteen equals the seven line edits, five check boxes, two lists and one spin box edited
  // below.
  EXPECT_EQ(page.MqttFields().size(), 15);

  Esp32Settings& settings = form.Settings();
  // One click toggles whatever the starting value was, so the setting is compared with the box's
  // state rather than with true.
  page.CheckBoxMQTTEnable->click();
  EXPECT_EQ(settings.mqttEnable, page.CheckBoxMQTTEnable->isChecked());
  struct TextCase {
    QLineEdit* edit;
    // A pointer to member lets one loop check each edit against its own setting through
    // settings.*c.field.
    QString Esp32Settings::*field;
  };
  for (const TextCase& c : {TextCase{page.EditMQTTServer, &Esp32Settings::mqttServer},
                            TextCase{page.EditMQTTPort, &Esp32Settings::mqttPort},
                            TextCase{page.EditMQTTID, &Esp32Settings::mqttId},
                            TextCase{page.EditMQTTUser, &Esp32Settings::mqttUser},
                            TextCase{page.EditMQTTPassword, &Esp32Settings::mqttPassword},
                            TextCase{page.EditMQTTWillTopic, &Esp32Settings::mqttWillTopic},
                            TextCase{page.EditMQTTWillMessage, &Esp32Settings::mqttWillMessage}}) {
    // Each edit gets different text, its object name plus "-value", so an edit bound to another
    // edit's setting fails the check.
    const QString text = c.edit->objectName() + QStringLiteral("-value");
    // Cleared first, so the typed text replaces the edit's value instead of being appended to it.
    c.edit->clear();
    QTest::keyClicks(c.edit, text);
    EXPECT_EQ(settings.*c.field, text) << c.edit->objectName().toStdString();
  }
  struct CheckCase {
    QCheckBox* box;
    bool Esp32Settings::*field;
  };
  for (const CheckCase& c : {CheckCase{page.CheckBoxRetain, &Esp32Settings::mqttRetain},
                             CheckCase{page.CheckBoxWillRetain, &Esp32Settings::mqttWillRetain},
                             CheckCase{page.CheckBoxMQTTCleanSessions, &Esp32Settings::mqttCleanSessions},
                             CheckCase{page.CheckBoxMQTTTimeSend, &Esp32Settings::mqttTimeSend},
                             CheckCase{page.CheckBoxMQTTStatusSend, &Esp32Settings::mqttStatusSend}}) {
    const bool before = settings.*c.field;
    c.box->click();
    // Checking that the value changed as well as that it equals the box shows the click reached
    // the setting.
    EXPECT_NE(settings.*c.field, before) << c.box->objectName().toStdString();
    EXPECT_EQ(settings.*c.field, c.box->isChecked()) << c.box->objectName().toStdString();
  }
  Choose(page.ComboBoxQoS, 2);
  EXPECT_EQ(settings.mqttQos.index, 2);
  Choose(page.ComboBoxWillQoS, 1);
  EXPECT_EQ(settings.mqttWillQos.index, 1);
  // setValue clamps to the spin box's range, so this passes only when -5 lies inside it.
  page.SpinEditMQTTInterval->setValue(-5);
  EXPECT_EQ(settings.mqttInterval, -5);
}

}  // namespace
