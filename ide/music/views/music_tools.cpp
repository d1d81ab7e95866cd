/*
 * Hands the shell two hooks. The first is a source compiler that runs CompileMusicSourceFile on
 * both paths and passes its message text back as the error. The second is a template source whose
 * chooser shows TMusicTemplateDialog over the active window and whose texts are each template's
 * JSON.
 */
#include "ide/music/views/music_tools.h"

#include <QApplication>
#include <QFile>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/views/music_template_dialog.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/project/explorer_commands.h"

void InstallMusicTools() {
  SetMusicSourceCompiler([](const QString& source, const QString& output, QString& error) {
    std::string text;
    // Paths go through QFile::encodeName so the compiler receives them in the local file-name
    // encoding.
    const bool ok = CompileMusicSourceFile(QFile::encodeName(source).toStdString(),
                                           QFile::encodeName(output).toStdString(), text);
    error = QString::fromStdString(text);
    return ok;
  });
  MusicTemplateSource templates;
  templates.choose = []() -> std::optional<int> {
    int index = 0;
    // A cancelled dialog becomes an empty optional, so the explorer command can tell "no choice"
    // apart from template 0.
    if (!TMusicTemplateDialog::Execute(QApplication::activeWindow(), index)) return std::nullopt;
    return index;
  };
  templates.text = [](int index) { return QString::fromStdString(MusicTemplateJson(index)); };
  SetMusicTemplateSource(std::move(templates));
}
