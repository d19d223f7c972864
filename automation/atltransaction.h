// CatlTransaction: the automation object's logic over one embedded
// orvaneClient::Transaction, without COM.
//
// The object keeps the installation path and the four credentials that a
// client sets one at a time, hands them to InitialClass in one call, finds the
// installation folder through the automation server's registration when no
// path was set, names that folder as the process's extra module folder, and
// converts between the client's UTF-16 texts and the controller's byte strings
// in the ANSI code page. Every result reaches the client through out-values;
// nothing is thrown. The COM object of orvane_export (Windows) is a thin layer
// over this class; on other systems it is used as a plain class.
//
// Not thread-safe: one thread at a time, as the controller itself (the module
// folder and the logging configuration are process-wide).
#pragma once

#include <string>
#include <string_view>

#include "transaction.h"

namespace orvane::automation {

// Sizes in bytes of the answer buffers handed to the controller.
constexpr size_t kSendAnswerSize = 131072;
constexpr size_t kReceiveAnswerSize = 4096;
constexpr size_t kShortAnswerSize = 512;
constexpr size_t kRegistryPathSize = 260;

class CatlTransaction {
  public:
    CatlTransaction() = default;
    CatlTransaction(const CatlTransaction&) = delete;
    CatlTransaction& operator=(const CatlTransaction&) = delete;
    // Destroys the embedded Transaction without finalising it.
    ~CatlTransaction() = default;

    // Each setter stores its text, replacing the previous one; the embedded
    // object sees it at the next Init_t.
    void SetPathApplication(std::u16string_view a);
    void SetRuc(std::u16string_view a);
    void SetUsuario(std::u16string_view a);
    void SetPassword(std::u16string_view a);
    void SetCodigoEnvio(std::u16string_view a);

    // Names the installation folder (the one set, or else the registered
    // one, which is then kept) as the extra module folder and initialises
    // the embedded object with the stored texts. The outcome shows in the
    // answers of later requests.
    void Init_t();
    // Seals the logs (FinalizeClass).
    void Final_t();

    void SendFile(std::u16string_view numero_transaccion, std::u16string_view nombre_archivo,
                  int& r, std::u16string& a);
    void ReceiveFile(std::u16string_view parametroConsulta, int& r,
                     std::u16string& respuestaConsulta);
    // a + b with 32-bit wrap-around; the embedded object is not involved.
    void Sum(int a, int b, int& c) const;
    // The registered installation folder: r is 0 when found, -1 (with the
    // empty text) when not. Changes no member and no module folder.
    void GetPathInterop(int& r, std::u16string& pathInterop);
    // Cipher text of `cadena` (and back); the registered installation
    // folder, when there is one, becomes the extra module folder first, so
    // that the crypto module is found there. r is always 0.
    void EncryptString(std::u16string_view cadena, int& r, std::u16string& resultado);
    void DecryptString(std::u16string_view cadena, int& r, std::u16string& resultado);
    void SaveProxySetting(std::u16string_view fileProperties, std::u16string_view pActive,
                          std::u16string_view pIp, std::u16string_view pPort,
                          std::u16string_view pUsr, std::u16string_view pPwd);

    // The stored texts, as byte strings in the ANSI code page.
    const std::string& PathApplication() const { return pathApplication; }
    const std::string& Ruc() const { return ruc; }
    const std::string& Usuario() const { return usuario; }
    const std::string& Password() const { return password; }
    const std::string& CodigoEnvio() const { return codigoEnvio; }

  private:
    using Crypt = void (orvaneClient::Transaction::*)(const char*, char*);
    void RunCrypt(Crypt crypt, std::u16string_view cadena, int& r, std::u16string& resultado);

    std::string pathApplication;
    std::string ruc;
    std::string usuario;
    std::string password;
    std::string codigoEnvio;
    char registryPath[kRegistryPathSize] = "";
    orvaneClient::Transaction transaction;
};

}  // namespace orvane::automation
