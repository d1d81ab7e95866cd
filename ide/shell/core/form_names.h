// The form names of the IDE's windows: a window is made, found and saved in
// the dock layout under its form name.
#pragma once

namespace FormNames {
inline constexpr const char* OutputWin = "OutputWin";
inline constexpr const char* FormExplorer = "FormExplorer";
inline constexpr const char* FormSourceCode = "FormSourceCode";
inline constexpr const char* FormImageEditorFinal = "FormImageEditorFinal";
inline constexpr const char* FormSpriteEditor = "FormSpriteEditor";
inline constexpr const char* FormErrorWindow = "FormErrorWindow";
inline constexpr const char* FormWatch = "FormWatch";
inline constexpr const char* FormESP32 = "FormESP32";
inline constexpr const char* FormI2CDriverManager = "FormI2CDriverManager";
inline constexpr const char* SourceControlForm = "SourceControlForm";
inline constexpr const char* FormTilemapEditor = "FormTilemapEditor";
inline constexpr const char* FormMusicEditor = "FormMusicEditor";
inline constexpr const char* FormWindowsCfg = "FormWindowsCfg";
inline constexpr const char* FormTodoWindow = "FormTodoWindow";
inline constexpr const char* frmZorvSim = "frmZorvSim";
inline constexpr const char* FormSettings = "FormSettings";
inline constexpr const char* AboutForm = "AboutForm";
inline constexpr const char* FormProjectWizard = "FormProjectWizard";

// The drag data of a project node dragged from the explorer (its id, as text).
inline constexpr const char* ExplorerDragFormat = "application/x-zorv-explorer-node";

// The windows a saved layout may name, in the order the main window knows them.
inline constexpr const char* Dockable[] = {
    OutputWin, FormExplorer, FormSourceCode, FormImageEditorFinal, FormSpriteEditor,
    FormErrorWindow, FormWatch, FormESP32, FormI2CDriverManager, SourceControlForm,
    FormTilemapEditor, FormMusicEditor, FormWindowsCfg, FormTodoWindow, frmZorvSim};
}  // namespace FormNames
