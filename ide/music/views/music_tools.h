// What the music tools give the shell when ZorvIDE starts: the compiler the
// build's music export calls, and the template chooser and texts of the
// explorer's new-music command. The shell links no tool library; it calls
// what is installed here.
#pragma once

void InstallMusicTools();
