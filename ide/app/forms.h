// The catalogue of the IDE's forms: one registration per window, by form name.
#pragma once

class FormRegistry;
class TMainIDEForm;

void RegisterIdeForms(FormRegistry& forms);
// The ribbon commands that other libraries serve (the update checks).
void InstallIdeCommands(TMainIDEForm& window);
