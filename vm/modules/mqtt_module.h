// The MQTT client of the VM: started by the program entry when the board
// configuration enables it; messages reach scripts through the event ring.
#pragma once

// Connects to the broker (bounded retries: the entry never blocks for long),
// starts the client thread and returns. The thread keeps reconnecting.
bool MqttStart(const char* server, int port);
// Stops the client thread and disconnects (before the event ring is torn down).
void MqttStop();
