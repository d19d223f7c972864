/*
 * Validates, stores and answers sends and queries. Send checks the file name and writes the
 * received ZIP into a staging folder. It then opens the archive from memory or from that stored
 * copy, depending on size, and ReadSingleDocument unpacks, digests and parses its one XML entry.
 * It prefers whole-entry libdeflate and falls back to libzip streaming. The acknowledgement is
 * written beside the ZIP, the staging folder is renamed to the acknowledgement's UUID, and only
 * then is the send added to the shared SendIndex. Query serves a stored acknowledgement by UUID,
 * or builds a status document from that index.
 */
#include "receptor.h"

#include <libdeflate.h>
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

// Written as the default namespace of every acknowledgement's root element.
constexpr const char kAcuseNamespace[] = "urn:orvane:receptor:acuse:v1";
// Default namespace of the status document that Query builds for a transaction number.
constexpr const char kEstadoNamespace[] = "urn:orvane:receptor:estado:v1";
// Both file names are fixed inside each send's folder, so Query and SendIndex::Load find a send's
// files from its UUID alone.
constexpr const char kAcuseFile[] = "acuse.xml";
constexpr const char kZipFile[] = "archivo.zip";

// Compares from the ends with reverse iterators, ASCII case ignored; for example "DOC.ZIP" ends
// with ".zip", while "a.zi" is rejected by the length check before any comparison.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Reads the file in binary through rdbuf; the result is true when the stream is still good or
// stopped at end of file.
bool ReadWholeFile(const fs::path& path, std::string* content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *content = buffer.str();
    // Reaching end of file while copying is the normal end, so eof counts as success as well as a
    // good stream.
    return static_cast<bool>(in) || in.eof();
}

// Truncates any earlier content; a file that cannot be opened makes the write fail, so the stream
// state after close reports both open and write failures.
bool WriteWholeFile(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return static_cast<bool>(out);
}

// Serializes with two-space indentation as UTF-8; the acknowledgement is stored and answered
// exactly as this text.
std::string ToText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// A plain file name: no folder part, no control character (a NUL written as
// a reference included), nothing a file system treats specially.
bool IsPlainZipName(const std::string& name) {
    // The length cap is 255 bytes, and the ".zip" check is case-insensitive, so "ENVIO.ZIP"
    // passes.
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        !EndsWithNoCase(name, ".zip")) {
        return false;
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    // Slash, backslash and colon are refused so the name can never point into another folder or a
    // drive.
    return name.find_first_of("/\\:") == std::string::npos;
}

// Discards rather than closes, since the archive is only ever opened read-only and nothing is
// written back.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// What a send's entry turned out to be.
struct Entry {
    // The entry's name as stored in the archive, copied into the acknowledgement's
    // nombreDocumento.
    std::string name;
    // Bytes actually unpacked, not the size the archive's directory declares.
    size_t size = 0;
    std::string digest;  // SHA-256, hexadecimal
};

// A ZIP file up to this size is unpacked from memory, where it already is;
// a larger one from the stored file, once the request body is given up.
constexpr size_t kLargestZipReadInMemory = 1024 * 1024;

// The source is created with freep 0, so libzip reads bytes it does not own: the caller must keep
// those bytes alive until the returned archive is released.
std::unique_ptr<zip_t, ZipCloser> OpenZip(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source == nullptr
                         ? nullptr
                         : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // When opening fails, the source is still owned here and is freed; when it succeeds, the
    // archive owns it.
    if (archive == nullptr) {
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return std::unique_ptr<zip_t, ZipCloser>(archive);
}

// ZIP_CHECKCONS makes libzip check the archive's consistency as it opens; the numeric error is not
// reported, and a null archive is left for ReadSingleDocument to turn into kNotZip.
std::unique_ptr<zip_t, ZipCloser> OpenZip(const fs::path& path) {
    int error = 0;
    return std::unique_ptr<zip_t, ZipCloser>(
        zip_open(path.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// Unpacks the entry at once with libdeflate (about twice as fast as the
// streaming inflater) and checks it against the size and CRC-32 of the
// archive's directory. Sets *done only for entries it can unpack: stored or
// deflated, not encrypted.
std::optional<Failure> UnpackWhole(zip_t* archive, const zip_stat_t& stat, size_t zipSize,
                                   ByteBuffer* document, bool* done) {
    // Every one of these stat fields must be known; otherwise the entry is left for the streaming
    // path.
    const zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                 ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    *done = (stat.valid & kNeeded) == kNeeded && stat.encryption_method == ZIP_EM_NONE &&
            (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
    if (!*done) {
        return std::nullopt;
    }
    ByteBuffer packed;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, 0, ZIP_FL_COMPRESSED));
    // A compressed size larger than the whole archive cannot be true, so it is rejected before any
    // buffer of that size is allocated.
    if (!file || stat.comp_size > zipSize || !packed.Resize(stat.comp_size) ||
        zip_fread(file.get(), packed.data(), stat.comp_size) !=
            static_cast<zip_int64_t>(stat.comp_size)) {
        return MakeFailure(Code::kNotZip);
    }
    // A stored entry is already the document; the size and CRC checks below still apply to it.
    if (stat.comp_method == ZIP_CM_STORE) {
        *document = std::move(packed);
    } else {
        // One decompressor per thread, kept for the thread's lifetime and reused by every later
        // send on it, so concurrent sends never share one.
        thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
            libdeflate_alloc_decompressor());
        // The output buffer is sized from the directory's uncompressed size, which
        // ReadSingleDocument has already held to maxDocument.
        if (!decompressor || !document->Resize(stat.size)) {
            return MakeFailure(Code::kStoreFailed);
        }
        // No actual size asked for: libdeflate then accepts only a stream
        // that fills the declared size exactly.
        if (libdeflate_deflate_decompress(decompressor.get(), packed.data(), packed.size(),
                                          document->data(), document->size(),
                                          nullptr) != LIBDEFLATE_SUCCESS) {
            return MakeFailure(Code::kNotZip);
        }
    }
    // Example: a directory that claims 5000 bytes for a stored entry holding 4000 fails the size
    // test; equal sizes with a different CRC-32 still fail.
    if (document->size() != stat.size ||
        libdeflate_crc32(0, document->data(), document->size()) != stat.crc) {
        return MakeFailure(Code::kNotZip);  // damaged, or its directory lies
    }
    return std::nullopt;
}

// Unpacks the entry through libzip, a piece at a time, reading at most one
// byte past the limit (the declared size is not trusted).
std::optional<Failure> UnpackStreaming(zip_t* archive, const zip_stat_t& stat, size_t maxDocument,
                                       ByteBuffer* document) {
    // Flags 0 make libzip decompress, and it checks the entry's CRC itself as the read reaches its
    // end.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, 0, 0));
    if (!file) {
        return MakeFailure(Code::kNotZip);
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0) {
        // The reservation leaves room for the one byte past the limit that triggers rejection; for
        // example, a declared 1000 bytes reserves 1001.
        document->Reserve(std::min<zip_uint64_t>(stat.size, maxDocument) + 1);
    }
    // 64 KiB chunks on the stack keep the memory held at once to the document plus one chunk.
    char chunk[65536];
    for (;;) {
        zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            return MakeFailure(Code::kNotZip);
        }
        // A read of zero bytes is the end of the entry; the document is then complete.
        if (got == 0) {
            return std::nullopt;
        }
        if (!document->Append(chunk, static_cast<size_t>(got))) {
            return MakeFailure(Code::kStoreFailed);
        }
        // Checked after every append, so an entry whose declared size was missing or false still
        // stops once it passes maxDocument.
        if (document->size() > maxDocument) {
            return MakeFailure(Code::kDocumentTooLarge);
        }
    }
}

// Takes the one XML document out of the ZIP file, digests it and checks that
// it is well-formed. inMemorySize: the size of an archive read from memory,
// where it may be unpacked at once (0 for one read from its file).
std::optional<Failure> ReadSingleDocument(zip_t* archive, size_t inMemorySize, size_t maxDocument,
                                          Entry* entry) {
    // A null archive here means OpenZip failed, either from memory or from the stored file.
    if (archive == nullptr) {
        return MakeFailure(Code::kNotZip);
    }
    // Exactly one entry is accepted; an empty archive and one with two entries both fail with
    // kEntryCount.
    if (zip_get_num_entries(archive, 0) != 1) {
        return MakeFailure(Code::kEntryCount);
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, 0, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        return MakeFailure(Code::kNotZip);
    }
    entry->name = stat.name;
    // A name ending in '/' is a folder entry, refused even before its extension is looked at.
    if (entry->name.empty() || entry->name.back() == '/' || !EndsWithNoCase(entry->name, ".xml")) {
        return MakeFailure(Code::kEntryNotXml);
    }
    // The declared size is checked before anything is unpacked; the streaming path checks the real
    // size again.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > maxDocument) {
        return MakeFailure(Code::kDocumentTooLarge);
    }
    ByteBuffer document;
    bool unpacked = false;
    std::optional<Failure> failure;
    // UnpackWhole is tried only for archives held in memory. A failure it reports is final, but an
    // entry it cannot handle leaves unpacked false and falls through to streaming.
    if (inMemorySize > 0) {
        failure = UnpackWhole(archive, stat, inMemorySize, &document, &unpacked);
    }
    if (!failure && !unpacked) {
        failure = UnpackStreaming(archive, stat, maxDocument, &document);
    }
    if (failure) {
        return failure;
    }
    // The digest is taken before parsing because load_buffer_inplace rewrites the buffer it
    // parses.
    entry->size = document.size();
    entry->digest = Sha256Hex(document.view());
    // Parsed where it lies, and to no more than its structure: the document
    // is not needed afterwards, and the flags change what is kept of it, not
    // what is well-formed.
    pugi::xml_document parsed;
    // An empty document takes the load_string path, so load_buffer_inplace is never handed an
    // empty buffer; it then has no document element and fails below.
    pugi::xml_parse_result result =
        document.empty()
            ? parsed.load_string("")
            : parsed.load_buffer_inplace(document.data(), document.size(), pugi::parse_minimal);
    if (!result || !parsed.document_element()) {
        return MakeFailure(Code::kDocumentNotWellFormed);
    }
    return std::nullopt;
}

void AddText(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}

// Builds the acceptance document, whose estado is always ACEPTADO, from the request fields, the
// entry and the single timestamp that Send also puts in the index.
std::string BuildAcknowledgement(const SendInput& input, const std::string& id, const Entry& entry,
                                 const std::string& timestamp, bool pad) {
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
    AddText(root, "nombreDocumento", entry.name);
    // The unpacked size in bytes, written as decimal text.
    AddText(root, "tamanoDocumento", std::to_string(entry.size));
    pugi::xml_node digest = root.append_child("digestDocumento");
    digest.append_attribute("algoritmo") = "SHA-256";
    digest.text().set(entry.digest.c_str());
    AddText(root, "fechaRecepcion", timestamp);
    if (pad) {
        // Only for clients under test: an acknowledgement too large for their
        // answer buffer.
        AddText(root, "relleno", std::string(kLargestPlainAcknowledgement + 4096, 'X'));
    }
    return ToText(ack);
}

// Letters, digits, '-', '_' and '.' stay; every other character (not every
// byte of it: the text is UTF-8) becomes one '_'.
std::string SafeFilePart(const std::string& text) {
    // Example: "Nº 12/3" becomes "N__12_3": the two bytes of 'º' give one '_' because its second
    // byte is a continuation byte, and the space and the slash each give one.
    std::string safe;
    for (char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        // UTF-8 continuation bytes have the form 10xxxxxx; skipping them is what turns a
        // multi-byte character into a single '_'.
        bool continuation = (static_cast<unsigned char>(c) & 0xc0) == 0x80;
        if (plain) {
            safe += c;
        } else if (!continuation) {
            safe += '_';
        }
    }
    return safe;
}

}  // namespace

Receptor::Receptor(fs::path dataFolder, size_t maxDocument)
    : dataFolder_(std::move(dataFolder)), maxDocument_(maxDocument) {}

// An error from create_directories is ignored on purpose; the folder's existence afterwards is
// what decides.
bool Receptor::Prepare(std::string* error) {
    std::error_code ec;
    fs::create_directories(dataFolder_, ec);
    if (!fs::is_directory(dataFolder_, ec)) {
        *error = "cannot create the data folder " + dataFolder_.string();
        return false;
    }
    // Rebuilds the in-memory index from the acknowledgements already stored, so queries by number
    // see sends from earlier runs.
    if (!index_.Load(dataFolder_)) {
        *error = "cannot read the data folder " + dataFolder_.string();
        return false;
    }
    return true;
}

// Uses a .tmp- staging folder named after a fresh UUID. Every failure after the folder exists
// removes it, so only a fully written send ever gets a UUID folder name.
std::optional<Failure> Receptor::Send(SendInput& input, bool padAcknowledgement,
                                      SendResult* result) {
    if (!IsPlainZipName(input.fileName)) {
        return MakeFailure(Code::kBadFileName);
    }
    if (input.content.empty()) {
        return MakeFailure(Code::kNotZip);  // libzip would take it for an empty archive
    }
    // An empty identity means no UUID could be made; nothing has been written yet at this point.
    std::string id = NewUuid();
    if (id.empty()) {
        return MakeFailure(Code::kStoreFailed);
    }
    std::error_code ec;
    fs::path staging = dataFolder_ / (".tmp-" + id);
    fs::path final = dataFolder_ / id;
    // The ZIP is stored before it is examined, so a failed write rejects the send before any
    // unpacking is done.
    if (!fs::create_directory(staging, ec) || !WriteWholeFile(staging / kZipFile, input.content)) {
        fs::remove_all(staging, ec);
        return MakeFailure(Code::kStoreFailed);
    }
    std::unique_ptr<zip_t, ZipCloser> archive;
    // Example: a 600 KiB body is opened from memory and may be unpacked at once; a 2 MiB one is
    // read back from archivo.zip after the body is freed.
    if (input.content.size() <= kLargestZipReadInMemory) {
        archive = OpenZip(input.content);
    } else {
        // Freed before the archive is opened, so a large body and its unpacked document are never
        // held together.
        input.content = std::string_view();
        input.storage.Clear();
        archive = OpenZip(staging / kZipFile);
    }
    Entry entry;
    // After the clearing above, content.size() is 0 for a large send, which routes it to streaming
    // unpacking.
    std::optional<Failure> failure =
        ReadSingleDocument(archive.get(), input.content.size(), maxDocument_, &entry);
    // The archive is released before storage is cleared, because a memory-opened archive reads
    // input's bytes without owning them.
    archive.reset();
    input.content = std::string_view();
    input.storage.Clear();
    // A single timestamp serves both the acknowledgement and the index entry, so a reload from the
    // stored acuse.xml gives the same fechaRecepcion.
    std::string timestamp = platform::UtcTimestamp();
    std::string ack;
    if (!failure) {
        ack = BuildAcknowledgement(input, id, entry, timestamp, padAcknowledgement);
        if (!WriteWholeFile(staging / kAcuseFile, ack)) {
            failure = MakeFailure(Code::kStoreFailed);
        }
    }
    if (!failure) {
        // The rename is what makes the send visible: SendIndex::Load and Query only consider
        // folders whose names are UUIDs.
        fs::rename(staging, final, ec);
        if (ec) {
            failure = MakeFailure(Code::kStoreFailed);
        }
    }
    if (failure) {
        fs::remove_all(staging, ec);
        return failure;
    }
    // Indexed only once the folder has its final name, so the index never lists a send whose files
    // are missing.
    index_.Add(input.numeroTransaccion, {timestamp, id, input.fileName, entry.digest});
    result->idAcuse = id;
    result->acuse = std::move(ack);
    return std::nullopt;
}

// Goes by identity only when consulta looks like a UUID and that folder exists; every other text
// is looked up as a transaction number.
std::optional<Failure> Receptor::Query(const std::string& consulta, QueryResult* result) const {
    if (consulta.empty()) {
        return MakeFailure(Code::kEmptyQuery);
    }
    std::error_code ec;
    // Only UUID-shaped text is ever joined to the data folder's path; a UUID without a folder
    // falls through to the lookup by number.
    if (IsUuid(consulta) && fs::is_directory(dataFolder_ / consulta, ec)) {
        if (!ReadWholeFile(dataFolder_ / consulta / kAcuseFile, &result->content)) {
            return MakeFailure(Code::kReadFailed);
        }
        result->fileName = "acuse-" + consulta + ".xml";
        return std::nullopt;
    }

    // Find returns a copy, so the document is built without holding the index's lock.
    std::vector<SendIndex::Entry> sends = index_.Find(consulta);
    if (sends.empty()) {
        return MakeFailure(Code::kUnknownQuery);
    }
    pugi::xml_document status;
    pugi::xml_node declaration = status.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = status.append_child("estadoTransaccion");
    root.append_attribute("xmlns") = kEstadoNamespace;
    AddText(root, "numeroTransaccion", consulta);
    AddText(root, "fechaConsulta", platform::UtcTimestamp());
    // The count comes from the copy taken above, so it always matches the number of envio elements
    // written below.
    AddText(root, "cantidadEnvios", std::to_string(sends.size()));
    for (const SendIndex::Entry& sent : sends) {
        pugi::xml_node envio = root.append_child("envio");
        AddText(envio, "idAcuse", sent.idAcuse);
        AddText(envio, "estado", "ACEPTADO");
        AddText(envio, "nombreArchivo", sent.nombreArchivo);
        AddText(envio, "digestDocumento", sent.digestDocumento);
        AddText(envio, "fechaRecepcion", sent.fechaRecepcion);
    }
    result->content = ToText(status);
    // The transaction number is the client's text, so it is reduced to file-name characters before
    // it names the answer.
    result->fileName = "estado-" + SafeFilePart(consulta) + ".xml";
    return std::nullopt;
}

}  // namespace receptor
