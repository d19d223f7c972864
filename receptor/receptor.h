// What the receptor does with a send and a query, apart from SOAP and HTTP:
// checks the ZIP file, writes the acknowledgement, stores accepted sends under
// the data folder and answers queries from what is stored there.
//
// Data folder layout: one folder per accepted send, named by the
// acknowledgement's identity (a UUID), holding "acuse.xml" (the
// acknowledgement exactly as it was answered) and "archivo.zip" (the ZIP file
// exactly as it was received). A send is written under a temporary name and
// renamed when complete, so a folder with a UUID name is always whole.
//
// A send's ZIP file is stored first and its entry is then read back from the
// stored file, so that the request body (which holds the ZIP file's bytes)
// is given up before the entry is unpacked: a send never holds its body and
// its document at once.
//
// Thread-safe: the HTTP server calls it from several threads; every send
// writes a folder of its own, queries only read, and the index of
// transaction numbers guards itself.
#ifndef ORVANE_RECEPTOR_RECEPTOR_H
#define ORVANE_RECEPTOR_RECEPTOR_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bytebuffer.h"
#include "codes.h"
#include "sendindex.h"

namespace receptor {

struct SendInput {
    std::string ruc;      // from the UsernameToken
    std::string usuario;  // from the UsernameToken
    std::string fileName;
    std::string_view content;  // the ZIP file's bytes, held by storage
    ByteBuffer storage;
    std::string numeroTransaccion;
    std::string guid;
    std::string ip;
    std::string mac;
};

struct SendResult {
    std::string idAcuse;
    std::string acuse;  // the acknowledgement XML document
};

struct QueryResult {
    std::string fileName;
    std::string content;
};

// Acknowledgements padded by the "big-ack" fault are longer than this, the
// most a client's answer buffer holds.
inline constexpr size_t kLargestPlainAcknowledgement = 131071;

class Receptor {
  public:
    Receptor(std::filesystem::path dataFolder, size_t maxDocument);

    // Creates the data folder when missing and indexes what it holds; false
    // with a reason otherwise.
    bool Prepare(std::string* error);

    // Accepts (fills result, returns no failure) or rejects a send; frees
    // input.storage on the way. With padAcknowledgement the acknowledgement
    // grows past kLargestPlainAcknowledgement characters.
    std::optional<Failure> Send(SendInput& input, bool padAcknowledgement, SendResult* result);

    // A query by acknowledgement identity answers with the stored
    // acknowledgement; one by transaction number with a status document that
    // lists every accepted send of that number.
    std::optional<Failure> Query(const std::string& consulta, QueryResult* result) const;

  private:
    std::filesystem::path dataFolder_;
    size_t maxDocument_;
    SendIndex index_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_RECEPTOR_H
