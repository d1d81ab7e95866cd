// Where the IDE keeps its files. The configuration folder follows the XDG
// rules (XDG_CONFIG_HOME, else ~/.config) and the projects folder is
// ZORVProjects in the user's documents folder; tests point HOME and the XDG
// variables at a temporary folder.
#pragma once

#include <QString>

// The IDE's configuration folder ($XDG_CONFIG_HOME/ZorvIDE/), with a trailing
// '/': ide_config.xml, layout.xml, recents.cfg, Agents/, DriversI2C/, HWProfiles/.
QString ApplicationConfigFolder();
// The IDE's data folder ($XDG_DATA_HOME/ZorvIDE/), with a trailing '/'.
QString ApplicationDataFolder();
// ~/Documents/ZORVProjects (no trailing '/').
QString ProjectsFolder();
// The folder of the running executable (no trailing '/'); the compiler, the
// VM and the shipped files are found beside it.
QString ApplicationExecutableFolder();
// The program `name` beside the IDE's executable, e.g. "ZorvCompiler".
QString SiblingToolPath(const QString& name);
// Creates the folder and its parents; false when it does not exist afterwards.
bool EnsureFolder(const QString& path);
