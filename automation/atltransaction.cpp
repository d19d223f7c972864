#include "atltransaction.h"

#include <cstring>

#include "ansicodepage.h"
#include "orvane_api.h"

namespace orvane::automation {

namespace {

std::string ToBytes(std::u16string_view text) {
    return shared::Utf16ToAnsi(text);
}

// An answer buffer as the client receives it: the text up to its terminator,
// which the buffer's last byte always provides.
template <size_t N>
std::u16string ToText(char (&answer)[N]) {
    answer[N - 1] = '\0';
    return shared::AnsiToUtf16(answer);
}

// Every answer buffer starts as two spaces, so that an answer the controller
// leaves unwritten reaches the client as two spaces.
template <size_t N>
void StartAnswer(char (&answer)[N]) {
    std::memcpy(answer, "  ", 3);
}

// SendFile and ReceiveFile are called through the embedded object's virtual
// table, which the controller's constructor fills: the controller library
// decides which functions run, as for any host that holds a Transaction
// through a pointer. The empty assembly statement hides the object's type
// from the optimiser, which would otherwise call the functions directly.
orvaneClient::Transaction& ThroughVirtualTable(orvaneClient::Transaction& object) {
    orvaneClient::Transaction* pointer = &object;
    asm("" : "+r"(pointer));
    return *pointer;
}

}  // namespace

void CatlTransaction::SetPathApplication(std::u16string_view a) {
    pathApplication = ToBytes(a);
}

void CatlTransaction::SetRuc(std::u16string_view a) {
    ruc = ToBytes(a);
}

void CatlTransaction::SetUsuario(std::u16string_view a) {
    usuario = ToBytes(a);
}

void CatlTransaction::SetPassword(std::u16string_view a) {
    password = ToBytes(a);
}

void CatlTransaction::SetCodigoEnvio(std::u16string_view a) {
    codigoEnvio = ToBytes(a);
}

void CatlTransaction::Init_t() {
    if (!pathApplication.empty()) {
        OrvaneSetModuleFolder(pathApplication.c_str());
    } else if (transaction.GetPathProgId(registryPath)) {
        // Kept, so that a later Init_t of this object needs no new lookup.
        pathApplication = registryPath;
        OrvaneSetModuleFolder(pathApplication.c_str());
    }
    // An empty path makes the initialisation status -49.
    transaction.InitialClass(pathApplication.c_str(), ruc.c_str(), usuario.c_str(),
                             password.c_str(), codigoEnvio.c_str());
}

void CatlTransaction::Final_t() {
    transaction.FinalizeClass();
}

void CatlTransaction::SendFile(std::u16string_view numero_transaccion,
                               std::u16string_view nombre_archivo, int& r, std::u16string& a) {
    const std::string number = ToBytes(numero_transaccion);
    const std::string file = ToBytes(nombre_archivo);
    char answer[kSendAnswerSize];
    StartAnswer(answer);
    r = ThroughVirtualTable(transaction).SendFile(number.c_str(), file.c_str(), answer);
    a = ToText(answer);
}

void CatlTransaction::ReceiveFile(std::u16string_view parametroConsulta, int& r,
                                  std::u16string& respuestaConsulta) {
    const std::string query = ToBytes(parametroConsulta);
    char answer[kReceiveAnswerSize];
    StartAnswer(answer);
    r = ThroughVirtualTable(transaction).ReceiveFile(query.c_str(), answer);
    respuestaConsulta = ToText(answer);
}

void CatlTransaction::Sum(int a, int b, int& c) const {
    c = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

void CatlTransaction::GetPathInterop(int& r, std::u16string& pathInterop) {
    char path[kShortAnswerSize];
    StartAnswer(path);
    r = transaction.GetPathProgId(path) ? 0 : -1;
    pathInterop = ToText(path);
}

void CatlTransaction::EncryptString(std::u16string_view cadena, int& r, std::u16string& resultado) {
    RunCrypt(&orvaneClient::Transaction::EncryptString, cadena, r, resultado);
}

void CatlTransaction::DecryptString(std::u16string_view cadena, int& r, std::u16string& resultado) {
    RunCrypt(&orvaneClient::Transaction::DecryptString, cadena, r, resultado);
}

void CatlTransaction::RunCrypt(Crypt crypt, std::u16string_view cadena, int& r,
                               std::u16string& resultado) {
    // The crypto module is loaded by name: the registered installation
    // folder, when there is one, is where it is found. The object's own
    // path is neither used nor changed here.
    char installation[kShortAnswerSize];
    StartAnswer(installation);
    if (transaction.GetPathProgId(installation)) {
        OrvaneSetModuleFolder(installation);
    }
    const std::string text = ToBytes(cadena);
    char result[kShortAnswerSize];
    StartAnswer(result);
    (transaction.*crypt)(text.c_str(), result);
    r = 0;
    resultado = ToText(result);
}

void CatlTransaction::SaveProxySetting(std::u16string_view fileProperties,
                                       std::u16string_view pActive, std::u16string_view pIp,
                                       std::u16string_view pPort, std::u16string_view pUsr,
                                       std::u16string_view pPwd) {
    const std::string file = ToBytes(fileProperties);
    const std::string active = ToBytes(pActive);
    const std::string address = ToBytes(pIp);
    const std::string port = ToBytes(pPort);
    const std::string user = ToBytes(pUsr);
    const std::string secret = ToBytes(pPwd);
    transaction.SaveProxySetting(file.c_str(), active.c_str(), address.c_str(), port.c_str(),
                                 user.c_str(), secret.c_str());
}

}  // namespace orvane::automation
