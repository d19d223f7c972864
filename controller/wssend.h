// One send: checks the credentials, fills the connection and send records,
// has the ZIP file validated, calls the SOAP module and turns its answer into
// the result code and text (the acknowledgement, its file, or code|message).
#pragma once

#include <string_view>

#include "wsrequest.h"

namespace orvane {

class Send : public RequestBase {
  public:
    explicit Send(String pathApplication) : RequestBase(std::move(pathApplication)) {}
    ~Send() override = default;

    // `result` holds kSendAnswerSize bytes.
    int DoItSend(const char* numeroTransaccion, const char* fileName, char* result);

  private:
    // Writes the ZIP check's failure; false when the file may be sent.
    bool ZipRefused(int r, const char* fileName, Answer& answer);
    // Hands the accepted acknowledgement to the host and stores its file.
    void HandleAcknowledgement(const SendOutParameter& out, std::string_view numeroTransaccion,
                               Answer& answer);
    // Keeps the acknowledgement in its file when the settings ask for it.
    void StoreAcknowledgement(std::string_view stem, std::string_view stringXml,
                              bool identityFromService);
};

}  // namespace orvane
