// Validation of the installation folder and its first-use set-up.
#include <initializer_list>
#include <string_view>

#include "fileaudit.h"
#include "fileutil.h"
#include "initstatus.h"
#include "installation.h"
#include "propertiesfile.h"
#include "textfile.h"
#include "transaction.h"

namespace orvaneClient {

using orvane::JoinPath;

namespace {

// Written first in every block, so that blocks appended by successive failures stay visibly
// separate in the one growing file.
const char kErrorFrame[] = "***************************************************************";

// Appends one block to the initialisation error file (created when missing,
// never truncated). A folder that cannot take the file only loses the block:
// the status is what the host sees.
void AppendErrorBlock(std::string_view errorFile, std::initializer_list<std::string_view> lines) {
    orvane::TextWriter writer(errorFile, orvane::platform::OpenMode::Append);
    writer.WriteLine(kErrorFrame);
    writer.WriteLine("Error al Inicializar el API - ORVANE");
    for (std::string_view line : lines) {
        writer.WriteLine(line);
    }
    writer.WriteLine("  ");
}

}  // namespace

// Leaves statusCode as kStatusNoPath, kStatusFilesMissing, kStatusKeysMissing,
// kStatusLoggingAltered or kStatusReady. Every failure except an empty path or a logging file that
// cannot be digested also appends a block to the error file in `path`.
void Transaction::ValidConfig(std::string_view path) {
    if (path.empty()) {
        statusCode = orvane::kStatusNoPath;
        return;
    }
    // Pessimistic default: the status turns Ready only when both settings files are found.
    statusCode = orvane::kStatusFilesMissing;
    const orvane::String fileLog = JoinPath(path, orvane::kLoggingProperties);
    const orvane::String fileApp = JoinPath(path, orvane::kApplicationProperties);
    const orvane::String errorFile = JoinPath(path, orvane::kInitErrorFile);

    orvane::FileOps ops;
    // Both calls must return 0; one file present is not enough, and the error block then names
    // both paths.
    if (ops.FileExists(fileLog) == 0 && ops.FileExists(fileApp) == 0) {
        statusCode = orvane::kStatusReady;
    }
    if (statusCode == orvane::kStatusFilesMissing) {
        const orvane::String where =
            orvane::String("Deberian estar en la ruta especificada==> ").append(path);
        AppendErrorBlock(
            errorFile,
            {"Los archivos de configuracion del orvane no existen : ", fileLog, fileApp, where});
        return;
    }
    // ValidateKeyValues overwrites statusCode itself, setting Ready first and KeysMissing at the
    // first absent key.
    ValidateKeyValues(path);
    if (statusCode == orvane::kStatusKeysMissing) {
        AppendErrorBlock(errorFile,
                         {"El archivo de propiedades de la aplicacion : ", fileApp,
                          "No tiene las claves necesarias o algun valor es incorrecto!"});
        return;
    }
    // Set before the digest check, so a matching digest ends the call as Ready.
    statusCode = orvane::kStatusReady;
    orvane::FileAudit proc;
    orvane::String hashCode;
    // A digest that cannot be computed also counts as altered, but no block is written for it.
    if (proc.DigestFile(fileLog, hashCode) != 0) {
        statusCode = orvane::kStatusLoggingAltered;
        return;
    }
    // Any change to the logging file's contents is expected to change its digest and fail this
    // comparison with the fixed value.
    if (hashCode != orvane::kLoggingPropertiesDigest) {
        AppendErrorBlock(errorFile,
                         {"El archivo de propiedades de la auditoria : ", fileLog,
                          "No tiene los valores correctos o han sido modificados, restaurara el "
                          "archivo original"});
        statusCode = orvane::kStatusLoggingAltered;
    }
}

// Only the presence of each required key is checked, never its content; the loop stops at the
// first key that GetValue does not find.
void Transaction::ValidateKeyValues(std::string_view path) {
    orvane::PropertiesFile settings;
    settings.Load(JoinPath(path, orvane::kApplicationProperties));
    statusCode = orvane::kStatusReady;
    orvane::String value;
    for (const char* key : orvane::kRequiredKeys) {
        if (!settings.GetValue(key, value)) {
            statusCode = orvane::kStatusKeysMissing;
            return;
        }
    }
}

// Does its work only while the pathApplication setting is absent or empty. It then sets that
// setting to `path` and each working-folder key to JoinPath(path, folder name), for example
// JoinPath(path, "AttachIn").
void Transaction::InitializeConfig(std::string_view path) {
    const orvane::String fileApp = JoinPath(path, orvane::kApplicationProperties);
    orvane::PropertiesFile settings;
    if (!settings.Load(fileApp)) {
        // Read only in part: saving would lose the rest.
        return;
    }
    orvane::String configured;
    settings.GetValue(orvane::key::kPathApplication, configured);
    if (!configured.empty()) {
        return;
    }
    static const struct {
        const char* folder;
        const char* key;
    } kWorkingFolders[] = {
        {"AttachIn", orvane::key::kPathAttachIn},
        {"AttachOut", orvane::key::kPathAttachOut},
        {"SourceIn", orvane::key::kPathSourceIn},
        {"SourceOut", orvane::key::kPathSourceOut},
    };
    // Old values are removed before the new ones are set.
    settings.RemoveKey(orvane::key::kPathApplication);
    for (const auto& working : kWorkingFolders) {
        settings.RemoveKey(working.key);
    }
    // This change exists only in memory until the single Save at the end, so any early return
    // leaves the file on disk untouched.
    settings.SetValue(orvane::key::kPathApplication, path);
    orvane::FileUtil m_lib1;
    for (const auto& working : kWorkingFolders) {
        const orvane::String folder = JoinPath(path, working.folder);
        m_lib1.CreateFolderIfMissing(folder);
        orvane::platform::EntryInfo made;
        // Existence is checked afresh after CreateFolderIfMissing, so a plain file with the
        // folder's name also stops the set-up.
        if (!orvane::platform::FindEntry(folder, &made) || !made.isFolder) {
            // Recorded, the folders would never be made again: the next
            // start tries once more, and requests meanwhile find no working
            // folders and send nothing.
            return;
        }
        settings.SetValue(working.key, folder);
    }
    settings.Save(fileApp);
}

}  // namespace orvaneClient
