#include "receptor.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "crypto.h"
#include "platform.h"

namespace receptor {

namespace fs = std::filesystem;

namespace {

constexpr const char kAcuseNamespace[] = "urn:orvane:receptor:acuse:v1";
constexpr const char kEstadoNamespace[] = "urn:orvane:receptor:estado:v1";
constexpr const char kAcuseFile[] = "acuse.xml";
constexpr const char kZipFile[] = "archivo.zip";

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool ReadWholeFile(const fs::path& path, std::string* content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *content = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

bool WriteWholeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return static_cast<bool>(out);
}

std::string ToText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// A plain file name: no folder part, nothing a file system treats specially.
bool IsPlainZipName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        !EndsWithNoCase(name, ".zip")) {
        return false;
    }
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Takes the one XML document out of the ZIP file's bytes.
std::optional<Failure> ReadSingleDocument(const std::string& zipBytes, size_t maxDocument,
                                          std::string* entryName, std::string* document) {
    if (zipBytes.empty()) {
        return MakeFailure(Code::kNotZip);  // libzip would take it for an empty archive
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return MakeFailure(Code::kNotZip);
    }
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return MakeFailure(Code::kNotZip);
    }
    if (zip_get_num_entries(archive.get(), 0) != 1) {
        return MakeFailure(Code::kEntryCount);
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        return MakeFailure(Code::kNotZip);
    }
    *entryName = stat.name;
    if (entryName->empty() || entryName->back() == '/' || !EndsWithNoCase(*entryName, ".xml")) {
        return MakeFailure(Code::kEntryNotXml);
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), 0, 0));
    if (!file) {
        return MakeFailure(Code::kNotZip);
    }
    // The declared size is not to be trusted: read at most one byte past the limit.
    document->clear();
    char chunk[65536];
    for (;;) {
        zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            return MakeFailure(Code::kNotZip);
        }
        if (got == 0) {
            break;
        }
        document->append(chunk, static_cast<size_t>(got));
        if (document->size() > maxDocument) {
            return MakeFailure(Code::kDocumentTooLarge);
        }
    }
    pugi::xml_document parsed;
    pugi::xml_parse_result result =
        parsed.load_buffer(document->data(), document->size(), pugi::parse_default);
    if (!result || !parsed.document_element()) {
        return MakeFailure(Code::kDocumentNotWellFormed);
    }
    return std::nullopt;
}

void AddText(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}

std::string BuildAcknowledgement(const SendInput& input, const std::string& id,
                                 const std::string& entryName, const std::string& document,
                                 bool pad) {
    pugi::xml_document ack;
    pugi::xml_node declaration = ack.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = ack.append_child("acuseRecibo");
    root.append_attribute("xmlns") = kAcuseNamespace;
    AddText(root, "idAcuse", id);
    AddText(root, "estado", "ACEPTADO");
    AddText(root, "numeroTransaccion", input.numeroTransaccion);
    AddText(root, "ruc", input.ruc);
    AddText(root, "usuario", input.usuario);
    AddText(root, "guid", input.guid);
    AddText(root, "ip", input.ip);
    AddText(root, "mac", input.mac);
    AddText(root, "nombreArchivo", input.fileName);
    AddText(root, "nombreDocumento", entryName);
    AddText(root, "tamanoDocumento", std::to_string(document.size()));
    pugi::xml_node digest = root.append_child("digestDocumento");
    digest.append_attribute("algoritmo") = "SHA-256";
    digest.text().set(Sha256Hex(document).c_str());
    AddText(root, "fechaRecepcion", platform::UtcTimestamp());
    if (pad) {
        // Only for clients under test: an acknowledgement too large for their
        // answer buffer.
        AddText(root, "relleno", std::string(kLargestPlainAcknowledgement + 4096, 'X'));
    }
    return ToText(ack);
}

std::string SafeFilePart(const std::string& text) {
    std::string safe;
    for (char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    return safe;
}

}  // namespace

Receptor::Receptor(fs::path dataFolder, size_t maxDocument)
    : dataFolder_(std::move(dataFolder)), maxDocument_(maxDocument) {}

bool Receptor::Prepare(std::string* error) const {
    std::error_code ec;
    fs::create_directories(dataFolder_, ec);
    if (!fs::is_directory(dataFolder_, ec)) {
        *error = "cannot create the data folder " + dataFolder_.string();
        return false;
    }
    return true;
}

std::optional<Failure> Receptor::Send(const SendInput& input, bool padAcknowledgement,
                                      SendResult* result) const {
    if (!IsPlainZipName(input.fileName)) {
        return MakeFailure(Code::kBadFileName);
    }
    std::string entryName;
    std::string document;
    if (auto failure = ReadSingleDocument(input.content, maxDocument_, &entryName, &document)) {
        return failure;
    }
    std::string id = NewUuid();
    if (id.empty()) {
        return MakeFailure(Code::kStoreFailed);
    }
    std::string ack = BuildAcknowledgement(input, id, entryName, document, padAcknowledgement);

    std::error_code ec;
    fs::path staging = dataFolder_ / (".tmp-" + id);
    fs::path final = dataFolder_ / id;
    if (!fs::create_directory(staging, ec) || !WriteWholeFile(staging / kAcuseFile, ack) ||
        !WriteWholeFile(staging / kZipFile, input.content)) {
        fs::remove_all(staging, ec);
        return MakeFailure(Code::kStoreFailed);
    }
    fs::rename(staging, final, ec);
    if (ec) {
        fs::remove_all(staging, ec);
        return MakeFailure(Code::kStoreFailed);
    }
    result->idAcuse = id;
    result->acuse = std::move(ack);
    return std::nullopt;
}

std::optional<Failure> Receptor::Query(const std::string& consulta, QueryResult* result) const {
    if (consulta.empty()) {
        return MakeFailure(Code::kEmptyQuery);
    }
    std::error_code ec;
    if (IsUuid(consulta) && fs::is_directory(dataFolder_ / consulta, ec)) {
        if (!ReadWholeFile(dataFolder_ / consulta / kAcuseFile, &result->content)) {
            return MakeFailure(Code::kReadFailed);
        }
        result->fileName = "acuse-" + consulta + ".xml";
        return std::nullopt;
    }

    struct Sent {
        std::string fecha, id, fileName, digest;
    };
    std::vector<Sent> sends;
    fs::directory_iterator it(dataFolder_, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string text;
        if (!IsUuid(name) || !ReadWholeFile(it->path() / kAcuseFile, &text)) {
            continue;
        }
        pugi::xml_document ack;
        if (!ack.load_buffer(text.data(), text.size())) {
            continue;
        }
        pugi::xml_node root = ack.child("acuseRecibo");
        if (consulta != root.child_value("numeroTransaccion")) {
            continue;
        }
        sends.push_back({root.child_value("fechaRecepcion"), name,
                         root.child_value("nombreArchivo"), root.child_value("digestDocumento")});
    }
    if (ec) {
        return MakeFailure(Code::kReadFailed);
    }
    if (sends.empty()) {
        return MakeFailure(Code::kUnknownQuery);
    }
    std::sort(sends.begin(), sends.end(), [](const Sent& a, const Sent& b) {
        return a.fecha != b.fecha ? a.fecha < b.fecha : a.id < b.id;
    });
    pugi::xml_document status;
    pugi::xml_node declaration = status.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = status.append_child("estadoTransaccion");
    root.append_attribute("xmlns") = kEstadoNamespace;
    AddText(root, "numeroTransaccion", consulta);
    AddText(root, "fechaConsulta", platform::UtcTimestamp());
    AddText(root, "cantidadEnvios", std::to_string(sends.size()));
    for (const Sent& sent : sends) {
        pugi::xml_node envio = root.append_child("envio");
        AddText(envio, "idAcuse", sent.id);
        AddText(envio, "estado", "ACEPTADO");
        AddText(envio, "nombreArchivo", sent.fileName);
        AddText(envio, "digestDocumento", sent.digest);
        AddText(envio, "fechaRecepcion", sent.fecha);
    }
    result->content = ToText(status);
    result->fileName = "estado-" + SafeFilePart(consulta) + ".xml";
    return std::nullopt;
}

}  // namespace receptor
