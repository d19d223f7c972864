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
// Thread-safe: the HTTP server calls it from several threads; every send
// writes a folder of its own and queries only read.
#ifndef ORVANE_RECEPTOR_RECEPTOR_H
#define ORVANE_RECEPTOR_RECEPTOR_H

#include <filesystem>
#include <optional>
#include <string>

#include "codes.h"

namespace receptor {

struct SendInput {
    std::string ruc;      // from the UsernameToken
    std::string usuario;  // from the UsernameToken
    std::string fileName;
    std::string content;  // the ZIP file's bytes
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

    // Creates the data folder when missing; false with a reason otherwise.
    bool Prepare(std::string* error) const;

    // Accepts (fills result, returns no failure) or rejects a send. With
    // padAcknowledgement the acknowledgement grows past
    // kLargestPlainAcknowledgement characters.
    std::optional<Failure> Send(const SendInput& input, bool padAcknowledgement,
                                SendResult* result) const;

    // A query by acknowledgement identity answers with the stored
    // acknowledgement; one by transaction number with a status document that
    // lists every accepted send of that number.
    std::optional<Failure> Query(const std::string& consulta, QueryResult* result) const;

  private:
    std::filesystem::path dataFolder_;
    size_t maxDocument_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_RECEPTOR_H
