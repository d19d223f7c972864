// One query: checks the credentials, fills the connection and query records,
// calls the SOAP module and moves a delivered response file into the
// SourceIn folder under a unique name.
#pragma once

#include "wsrequest.h"

namespace orvane {

class Receive : public RequestBase {
  public:
    explicit Receive(String pathApplication) : RequestBase(std::move(pathApplication)) {}
    ~Receive() override = default;

    // `respuestaConsulta` holds kReceiveAnswerSize bytes.
    int DoItReceive(const char* parametroConsulta, char* respuestaConsulta);

  private:
    // Moves the announced response file into SourceIn; may turn `r` into a
    // controller code when the module's answer cannot be trusted.
    void HandleResponse(int& r, const ReceiveOutParameter& out, Answer& answer);
};

}  // namespace orvane
