// The SOAP client module orvane_ws_receptor, loaded from the build's library
// folder (or a copy of it beside a settings file) and driven through its
// entry points with records, against a scripted service that answers
// exactly what each case needs, the local receptor, an authenticating proxy
// and receptors serving HTTPS. On Windows the same program runs under Wine
// against the same services, running on Linux (tests/wine/with_services.py).
#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "base64.h"
#include "faulthook.h"
#include "services.h"
#include "soapmessages.h"
#include "testsupport.h"
#include "wsfields.h"
#include "wsrecords.h"
#include "zipbuilder.h"

namespace {

using orvane::FieldText;
using orvane::PutField;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;

using orvane_test::kSeparator;

// The build's copy of the module. WsClientSettingsTest copies this file elsewhere so it loads
// beside a settings file.
const std::string kModuleFile = orvane_test::LibraryFile(ORVANE_LIB_DIR, "orvane_ws_receptor");

// The module, loaded from `path` for the object's life. What it depends on
// stays loaded once it came, as in a host that loads it through the
// controller (and as LeakSanitizer needs: libraries with thread-local data
// that come and go leave it stale descriptors to trip over). On Windows the
// module carries its libcurl within.
class Module {
  public:
    explicit Module(const std::string& path = kModuleFile)
        : handle_(orvane_test::OpenLibrary(path)) {
#ifndef _WIN32
        // A static local, so libcurl is opened once per process, when the first Module is built.
        // RTLD_NODELETE keeps it mapped after every module is closed.
        static void* const kDependencies = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NODELETE);
        (void)kDependencies;
#endif
        // A module that fails to load reports one failure and leaves all three entry-point
        // pointers null.
        if (handle_ == nullptr) {
            ADD_FAILURE() << "cannot load " << path;
            return;
        }
        envio = reinterpret_cast<gSoapEnvio_t>(Symbol("gSoapEnvio"));
        recepcion = reinterpret_cast<gSoapRecepcion_t>(Symbol("gSoapRecepcion"));
        // The fault hook may be absent. Only the test that uses it asserts that it was found.
        setFaultHook =
            reinterpret_cast<void (*)(OrvaneFaultHook)>(Symbol("OrvaneModuleSetFaultHook"));
        EXPECT_TRUE(envio != nullptr && recepcion != nullptr);
    }
    ~Module() {
        if (handle_ != nullptr) {
            orvane_test::CloseLibrary(handle_);
        }
    }
    // Not copyable, so exactly one destructor closes the handle.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    gSoapEnvio_t envio = nullptr;
    gSoapRecepcion_t recepcion = nullptr;
    void (*setFaultHook)(OrvaneFaultHook) = nullptr;

  private:
    void* Symbol(const char* name) const {
        return orvane_test::LibrarySymbol(handle_, name);
    }

    void* handle_;
};

// What an entry point handed back.
struct Result {
    // The entry point's return value: 0 on a usable answer, 1 for the service's refusal, and -1
    // for the module's own errors, as the cases of OnlyAUsableAnswerCountsAsSuccess expect.
    int r = 0;
    int errIs = 0;
    std::string code;
    std::string message;
    std::string text;  // stringXml or file_detail
};

// Cuts the text to 200 characters, so failure messages stay short even with large
// acknowledgements.
std::ostream& operator<<(std::ostream& out, const Result& result) {
    return out << result.r << " " << result.code << "|" << result.message << " ["
               << result.text.substr(0, 200) << "]";
}

InParameter In(const std::string& url) {
    InParameter in;
    // Zeroing first leaves every field not set here empty or zero, the proxy fields included, and
    // gives each string its terminator.
    std::memset(&in, 0, sizeof(in));
    PutField(in.ruc, orvane_test::kDemoRuc);
    PutField(in.usuario, orvane_test::kDemoUsuario);
    PutField(in.password, orvane_test::kDemoClave);
    PutField(in.url, url);
    PutField(in.activeMtom, "false");
    PutField(in.guid, "guid-1");
    PutField(in.ip, "10.0.0.7");
    PutField(in.mac, "00-11-22-33-44-55");
    return in;
}

// The array reference keeps the field's size N for FieldText. Out is either out record, since both
// have errIs, errCode and errMessage.
template <typename Out, size_t N>
Result ResultOf(int r, const Out& out, const char (&text)[N]) {
    Result result;
    result.r = r;
    result.errIs = out.errIs;
    result.code = FieldText(out.errCode);
    result.message = FieldText(out.errMessage);
    result.text = FieldText(text);
    return result;
}

Result Send(const Module& module, const InParameter& in, const std::string& zip,
            const std::string& attachIn, const std::string& number = "T-1") {
    SendValParameter val;
    std::memset(&val, 0, sizeof(val));
    PutField(val.pathAttachIn, attachIn);
    PutField(val.numeroTransaccion, number);
    PutField(val.fileName, zip);
    // Static storage, zeroed on each call so that no earlier answer is read as this one's.
    // ResultOf copies what it needs before the next call reuses the record.
    static SendOutParameter out;
    std::memset(&out, 0, sizeof(out));
    const int r = module.envio(in, val, &out);
    return ResultOf(r, out, out.stringXml);
}

Result Query(const Module& module, const InParameter& in, const std::string& consulta,
             const std::string& attachIn) {
    ReceiveValParameter val;
    std::memset(&val, 0, sizeof(val));
    PutField(val.pathAttachIn, attachIn);
    PutField(val.consulta, consulta);
    ReceiveOutParameter out;
    std::memset(&out, 0, sizeof(out));
    const int r = module.recepcion(in, val, &out);
    return ResultOf(r, out, out.file_detail);
}

std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:tns=\"urn:orvane:receptor:v1\"><soap:Body>" +
           body + "</soap:Body></soap:Envelope>";
}

// Escapes '<', '&' and '>' so the acknowledgement's XML travels as text inside tns:acuse. Quotes
// need no escaping in element text.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '<' ? "&lt;" : c == '&' ? "&amp;" : c == '>' ? "&gt;" : std::string(1, c);
    }
    return out;
}

// Builds an enviar answer with a fixed message and idAcuse "id-1". acuse is the already escaped
// element, or empty to leave it out.
std::string SendAnswer(const std::string& codigo, const std::string& acuse) {
    return Envelope("<tns:enviarResponse><tns:codigo>" + codigo +
                    "</tns:codigo><tns:mensaje>Mensaje de prueba.</tns:mensaje><tns:idAcuse>id-1"
                    "</tns:idAcuse>" +
                    acuse + "</tns:enviarResponse>");
}

std::string Acuse(const std::string& xml) {
    return "<tns:acuse>" + XmlEscaped(xml) + "</tns:acuse>";
}

std::string QueryAnswer(const std::string& codigo, const std::string& file) {
    return Envelope("<tns:consultarResponse><tns:codigo>" + codigo +
                    "</tns:codigo><tns:mensaje>Mensaje de prueba.</tns:mensaje>" + file +
                    "</tns:consultarResponse>");
}

// The response file's name and its bytes in base64, as a consultar answer carries them. The name
// reappears in the name of the stored file.
std::string ResponseFile(const std::string& bytes) {
    return "<tns:nombreArchivo>estado-T-1.xml</tns:nombreArchivo><tns:contenidoArchivo>" +
           orvane::shared::Base64Encode(bytes) + "</tns:contenidoArchivo>";
}

// A ZIP with a single stored entry, F001.xml.
std::string OneEntryZip(const std::string& content = "<factura><total>1</total></factura>") {
    return zipfixture::Build({zipfixture::Stored("F001.xml", content)});
}

class WsClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        attachIn = work / "AttachIn";
        // Each test gets a fresh AttachIn and F001.zip in its own temporary folder.
        std::filesystem::create_directory(attachIn);
        zip = work / "F001.zip";
        WriteBytes(zip, OneEntryZip());
    }
    // Files the module left in AttachIn.
    size_t Stored() const {
        // Counts regular files only.
        size_t n = 0;
        for (auto& entry : std::filesystem::directory_iterator(attachIn)) {
            n += entry.is_regular_file();
        }
        return n;
    }

    TempDir work;
    std::string attachIn;
    std::string zip;
};

// The service's answers, and what the module makes of each.
class WsClientAnswersTest : public WsClientTest {
  protected:
    void SetUp() override {
        WsClientTest::SetUp();
        std::filesystem::create_directory(work / "svc");
        // The scripted service keeps the answers it gives and the requests it receives in
        // work/svc.
        service.reset(new orvane_test::ScriptedService(work / "svc"));
    }
    // A file of the scripted service's folder.
    std::string Svc(const std::string& name) const { return service->folder() + kSeparator + name; }

    std::unique_ptr<orvane_test::ScriptedService> service;
};

// Advice that the module's message must contain after a failed send or a failed query. It is
// looked for as a part of the message.
const char kSendAdvice[] = "consulte antes de volver a enviar";
const char kQueryAdvice[] = "puede volver a consultar";

TEST_F(WsClientAnswersTest, OnlyAUsableAnswerCountsAsSuccess) {
    const std::string fault = Envelope(
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Fallo general."
        "</faultstring></soap:Fault>");
    // mode picks how the scripted service behaves and answer is the body it gives. r, code and
    // message are what the record must show.
    struct Case {
        const char* name;
        bool send;
        const char* mode;
        std::string answer;
        int r;
        std::string code;
        std::string message;  // the whole message, or a part of it
    } cases[] = {
        // Another code is the service's refusal, with or without a fault.
        {"other-code", true, "answer", SendAnswer("0999", ""), 1, "0999", "Mensaje de prueba."},
        {"query-other-code", false, "answer", QueryAnswer("0402", ""), 1, "0402",
         "Mensaje de prueba."},
        {"fault-without-detail", true, "status500", fault, 1, "soap:Server", "Fallo general."},
        {"query-fault-without-detail", false, "status500", fault, 1, "soap:Server",
         "Fallo general."},
        // "00" without what it announces, or without a code: not usable.
        {"empty-acuse", true, "answer", SendAnswer("00", Acuse("")), -1, "-109", kSendAdvice},
        {"no-acuse", true, "answer", SendAnswer("00", ""), -1, "-109", kSendAdvice},
        {"acuse-not-xml", true, "answer", SendAnswer("00", Acuse("acuse <roto")), -1, "-109",
         kSendAdvice},
        {"acuse-name-without-byte", true, "answer", SendAnswer("00", Acuse("<a\xE4\xB8\xAD/>")), -1,
         "-109", kSendAdvice},
        {"no-code", true, "answer", SendAnswer("", Acuse("<a/>")), -1, "-109", kSendAdvice},
        {"query-without-file", false, "answer", QueryAnswer("00", ""), -1, "-109", kQueryAdvice},
        {"query-file-not-base64", false, "answer",
         QueryAnswer("00",
                     "<tns:nombreArchivo>e.xml</tns:nombreArchivo><tns:contenidoArchivo>"
                     "QQ==QUFB</tns:contenidoArchivo>"),
         -1, "-104", kQueryAdvice},
        {"wrong-operation", true, "answer", QueryAnswer("00", ResponseFile("x")), -1, "-104",
         kSendAdvice},
        {"status503", true, "status503", "no disponible", -1, "-103", kSendAdvice},
        // Sent whole, no whole answer: it may have been taken in.
        {"cut", true, "cut", SendAnswer("00", Acuse("<a/>")), -1, "-108", kSendAdvice},
        {"query-cut", false, "cut", QueryAnswer("00", ResponseFile("x")), -1, "-108", kQueryAdvice},
        {"drop", true, "drop", "", -1, "-108", kSendAdvice},
    };
    Module module;
    for (const Case& c : cases) {
        // The answer is written under the case's name, the same name the address carries, so each
        // case reads only its own file.
        WriteBytes(Svc(std::string(c.name) + ".answer"), c.answer);
        const InParameter in = In(service->url(c.mode, c.name));
        // Query asks about transaction T-1, the number that Send uses by default.
        Result result =
            c.send ? Send(module, in, zip, attachIn) : Query(module, in, "T-1", attachIn);
        EXPECT_EQ(result.r, c.r) << c.name << ": " << result;
        // errIs is 1 both for a refusal and for the module's own errors.
        EXPECT_EQ(result.errIs, 1) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name << ": " << result;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.name << ": " << result;
        // Every case got the whole request.
        EXPECT_TRUE(orvane_test::Exists(Svc(std::string(c.name) + ".request"))) << c.name;
    }
    // No case, not even a refused one, leaves a file in AttachIn.
    EXPECT_EQ(Stored(), 0u);
}

TEST_F(WsClientAnswersTest, TheAcknowledgementDeclaresTheEncodingOfItsBytes) {
    const std::string big(140000, 'x');
    // Each acknowledgement comes back declaring windows-1252. An existing UTF-8 declaration is
    // rewritten and a missing one is added. In the standalone case the byte-order mark is dropped
    // and the declaration is rewritten with double quotes.
    struct Case {
        const char* name;
        std::string acuse;     // as the service sends it (UTF-8)
        std::string expected;  // as the record holds it (Windows-1252)
    } cases[] = {
        {"utf8-declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xB1</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xF1</a>"},
        {"undeclared", "<a>\xE2\x82\xAC</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>"},
        {"standalone", "\xEF\xBB\xBF<?xml version='1.0' standalone='yes'?>\n<a/>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\n<a/>"},
        {"big", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xB1" + big + "</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xF1" + big + "</a>"},
    };
    Module module;
    for (const Case& c : cases) {
        WriteBytes(Svc(std::string(c.name) + ".answer"), SendAnswer("00", Acuse(c.acuse)));
        Result result = Send(module, In(service->url("answer", c.name)), zip, attachIn);
        ASSERT_EQ(result.r, 0) << c.name << ": " << result;
        EXPECT_EQ(result.errIs, 0);
        EXPECT_EQ(result.message, "id-1");
        // Up to 131071 bytes, the converted acknowledgement sits in the record with code 00. The
        // "big" case, with 140000 bytes of 'x' alone, is longer, so it is stored in AttachIn as
        // orvane_acuse_ followed by its idAcuse, and its path takes the text's place.
        if (c.expected.size() <= 131071) {
            EXPECT_EQ(result.code, "00");
            EXPECT_EQ(result.text, c.expected) << c.name;
        } else {
            EXPECT_EQ(result.code, ORVANE_ACUSE_FILE_BIG);
            EXPECT_EQ(result.text, attachIn + kSeparator + "orvane_acuse_id-1.xml");
            EXPECT_EQ(ReadBytes(result.text), c.expected) << c.name;
        }
    }
}

TEST_F(WsClientAnswersTest, AStoredResponseFileIsWhole) {
    const std::string bytes = "<estado>" + std::string(300000, 'e') + "</estado>";
    WriteBytes(Svc("resp.answer"), QueryAnswer("00", ResponseFile(bytes)));
    Module module;
    Result result = Query(module, In(service->url("answer", "resp")), "T-1", attachIn);
    ASSERT_EQ(result.r, 0) << result;
    EXPECT_EQ(result.code, "00");
    // Stored as orvane_resp_ followed by the name the answer gives, estado-T-1.xml.
    EXPECT_EQ(result.text, attachIn + kSeparator + "orvane_resp_estado-T-1.xml");
    EXPECT_EQ(ReadBytes(result.text), bytes);
    // A second response of the same name never replaces the first.
    WriteBytes(Svc("again.answer"), QueryAnswer("00", ResponseFile("<estado/>")));
    Result again = Query(module, In(service->url("answer", "again")), "T-1", attachIn);
    ASSERT_EQ(again.r, 0) << again;
    // The same name again gets the prefix "1_", and the first file keeps its bytes.
    EXPECT_EQ(again.text, attachIn + kSeparator + "1_orvane_resp_estado-T-1.xml");
    EXPECT_EQ(ReadBytes(again.text), "<estado/>");
    EXPECT_EQ(ReadBytes(result.text), bytes);
}

// The module's own file operations in g_failOperations fail on paths
// under g_failUnder.
std::set<int> g_failOperations;
std::string g_failUnder;
// A nonzero return makes the module's operation fail. The operation must be one of those chosen
// and the path must begin with g_failUnder; rfind from position 0 is a prefix test.
int FailChosen(int operation, const char* path) {
    return g_failOperations.count(operation) > 0 && std::string(path).rfind(g_failUnder, 0) == 0;
}

TEST_F(WsClientAnswersTest, AFileThatCannotBeStoredIsNeverReportedAndLeavesNothing) {
    WriteBytes(Svc("resp.answer"), QueryAnswer("00", ResponseFile("<estado/>")));
    WriteBytes(Svc("big.answer"),
               SendAnswer("00", Acuse("<a>" + std::string(140000, 'x') + "</a>")));
    Module module;
    ASSERT_NE(module.setFaultHook, nullptr);
    module.setFaultHook(FailChosen);
    // Only paths under AttachIn fail here, so the ZIP is still read and the requests still go out.
    g_failUnder = attachIn;
    // Each set fails a different step of storing a file. The last two sets also make removing the
    // partial file fail afterwards.
    const std::set<int> kFailures[] = {
        {ORVANE_FILE_OPEN},
        {ORVANE_FILE_WRITE},
        {ORVANE_FILE_SYNC},
        {ORVANE_FILE_CLOSE},
        {ORVANE_FILE_WRITE, ORVANE_FILE_REMOVE},
        {ORVANE_FILE_SYNC, ORVANE_FILE_REMOVE},
    };
    for (const std::set<int>& failing : kFailures) {
        g_failOperations = failing;
        std::string label = "failing";
        for (int operation : failing) {
            label += " " + std::to_string(operation);
        }
        // The query's response file and the send's oversized acknowledgement must both be stored
        // and cannot be. Both calls end in -105, and the query reports no path.
        Result query = Query(module, In(service->url("answer", "resp")), "T-1", attachIn);
        EXPECT_EQ(query.r, -1) << label << ": " << query;
        EXPECT_EQ(query.code, "-105") << label;
        EXPECT_EQ(query.text, "") << label;
        Result send = Send(module, In(service->url("answer", "big")), zip, attachIn);
        EXPECT_EQ(send.r, -1) << label << ": " << send;
        EXPECT_EQ(send.code, "-105") << label;
        EXPECT_NE(send.message.find(kSendAdvice), std::string::npos) << send;
        // A partial file the system refuses to remove stays behind, unreported.
        const bool removeFails = failing.count(ORVANE_FILE_REMOVE) > 0;
        // When removal fails, each of the two calls leaves its partial file, giving 2; otherwise
        // none is left.
        EXPECT_EQ(Stored(), removeFails ? 2u : 0u) << label;
        // Emptied so the next set starts with an empty AttachIn.
        for (auto& entry : std::filesystem::directory_iterator(attachIn)) {
            std::filesystem::remove(entry.path());
        }
    }
    g_failOperations.clear();
#ifndef _WIN32
    // A folder whose text leaves no room for the file's path in the record:
    // nothing is stored. Padded with "." components, so the file would land
    // in AttachIn itself. (Windows' ANSI file functions take no folder that
    // long: the module then stores in the temporary folder, whose path fits.)
    std::string longAttachIn = attachIn;
    // Each separator and "." add 2 characters yet name the same folder. The loop stops once the
    // text reaches 500 characters.
    while (longAttachIn.size() < 500) {
        longAttachIn += std::string(1, kSeparator) + ".";
    }
    Result query = Query(module, In(service->url("answer", "resp")), "T-1", longAttachIn);
    EXPECT_EQ(query.r, -1) << query;
    EXPECT_EQ(query.code, "-105");
    EXPECT_EQ(query.text, "");
    EXPECT_EQ(Stored(), 0u);
#endif
    // The ZIP file that cannot be opened or read is not sent: no request
    // reaches the service whole.
    g_failUnder = zip;
    for (int operation : {ORVANE_FILE_OPEN, ORVANE_FILE_READ}) {
        g_failOperations = {operation};
        // Removed first, so its absence shows that this very call sent nothing whole.
        std::filesystem::remove(Svc("unread.request"));
        Result send = Send(module, In(service->url("answer", "unread")), zip, attachIn);
        EXPECT_EQ(send.r, -1) << operation;
        EXPECT_EQ(send.code, "-101") << operation << ": " << send;
        EXPECT_FALSE(orvane_test::Exists(Svc("unread.request"))) << operation;
    }
    // With the hook removed, the same answer is stored again, showing the failures came from the
    // hook alone.
    module.setFaultHook(nullptr);
    Result stored = Query(module, In(service->url("answer", "resp")), "T-1", attachIn);
    ASSERT_EQ(stored.r, 0) << stored;
    EXPECT_EQ(ReadBytes(stored.text), "<estado/>");
}

// What the module sends is the whole-body builder's request, byte for
// byte, with a Content-Length and no chunked encoding.
TEST_F(WsClientAnswersTest, TheStreamedRequestIsTheWholeBodyRequest) {
    std::string content;
    for (int i = 0; i < 200000; ++i) {
        // (i * 7919) >> 3 cast to char gives 200000 bytes of many values, so the streamed body
        // carries a large, varied entry.
        content += static_cast<char>((i * 7919) >> 3);
    }
    WriteBytes(zip, OneEntryZip(content));
    const std::string zipBytes = ReadBytes(zip);
    WriteBytes(Svc("capture.answer"), SendAnswer("00", Acuse("<a/>")));
    Module module;
    for (const char* mtom : {"false", "true"}) {
        InParameter in = In(service->url("answer", "capture"));
        PutField(in.activeMtom, mtom);
        // The record holds the number as the Windows-1252 byte \xD1. The reference below gives it
        // in UTF-8, \xC3\x91, the form the request must carry.
        ASSERT_EQ(Send(module, in, zip, attachIn, "T-\xD1").r, 0) << mtom;
        const std::string headers = ReadBytes(Svc("capture.headers"));
        const std::string body = ReadBytes(Svc("capture.request"));
        // The captured headers are read with '\n' line ends. Content-Length must equal the size of
        // the body the service received.
        EXPECT_NE(headers.find("Content-Length: " + std::to_string(body.size()) + "\n"),
                  std::string::npos)
            << headers;
        EXPECT_EQ(headers.find("Transfer-Encoding"), std::string::npos) << headers;

        // The boundary and attachment id are taken from the module's own request, so the reference
        // builder uses the same names. Whatever the searches do not find stays empty.
        orvane_ws_receptor::MimeNames names;
        std::smatch match;
        if (std::regex_search(headers, match, std::regex("boundary=\"([^\"]+)\""))) {
            names.boundary = match[1];
        }
        const std::string head = body.substr(0, 4096);
        if (std::regex_search(head, match, std::regex("cid:([^\"]+)\""))) {
            names.attachmentId = match[1];
        }
        orvane_ws_receptor::SendFields fields;
        fields.nombreArchivo = "F001.zip";
        fields.numeroTransaccion = "T-\xC3\x91";
        fields.guid = "guid-1";
        fields.ip = "10.0.0.7";
        fields.mac = "00-11-22-33-44-55";
        // The user name is the RUC followed by the usuario, and the password is the clave. The
        // module must build the same credentials from the InParameter record.
        const orvane_ws_receptor::HttpBody reference = orvane_ws_receptor::BuildSendBody(
            {std::string(orvane_test::kDemoRuc) + orvane_test::kDemoUsuario,
             orvane_test::kDemoClave},
            fields, zipBytes, std::string(mtom) == "true", names);
        EXPECT_NE(headers.find("Content-Type: " + reference.contentType + "\n"), std::string::npos)
            << headers;
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch of 200000-byte bodies is not
        // printed whole.
        EXPECT_TRUE(body == reference.bytes)
            << mtom << ": " << body.size() << " bytes against " << reference.bytes.size();
    }
}

TEST_F(WsClientAnswersTest, NoConnectionIsToldApartFromALostAnswer) {
    Module module;
    // FreePort gives a port nothing listens on, so the connection fails before any byte of the
    // request is sent.
    const int closed = orvane_test::FreePort();
    Result send =
        Send(module, In("http://127.0.0.1:" + std::to_string(closed) + "/x"), zip, attachIn);
    EXPECT_EQ(send.r, -1);
    EXPECT_EQ(send.code, ORVANE_WS_NOT_SENT_NO_CONNECTION) << send;
    EXPECT_EQ(send.message.find("pudo llegar"), std::string::npos) << send;

    // An empty url and a ZIP that does not exist each get their own not-sent code.
    Result empty = Send(module, In(""), zip, attachIn);
    EXPECT_EQ(empty.code, ORVANE_WS_NOT_SENT_NO_ADDRESS) << empty;
    Result missing = Send(module, In(service->url("answer", "x")), work / "none.zip", attachIn);
    EXPECT_EQ(missing.code, ORVANE_WS_NOT_SENT_FILE_UNREADABLE) << missing;
}

// A copy of the module beside a settings file.
class WsClientSettingsTest : public WsClientAnswersTest {
  protected:
    // Copies the built module into work/module, writes orvane_ws_receptor.properties beside it,
    // and returns the copy's path. Later calls in the same test overwrite both files, and here
    // each Module built from an earlier copy is destroyed before the next call.
    std::string ModuleWith(const std::string& settings) {
        const std::string folder = work / "module";
        std::filesystem::create_directories(folder);
        const std::string copy = orvane_test::LibraryFile(folder, "orvane_ws_receptor");
        std::filesystem::copy_file(kModuleFile, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        WriteBytes(folder + kSeparator + "orvane_ws_receptor.properties", settings);
        return copy;
    }
};

TEST_F(WsClientSettingsTest, TheCallTimeLimitEndsAWaitAfterTheRequestWasSent) {
    // A comment line and CRLF line ends are accepted. The silent service takes the request and
    // never answers.
    Module module(ModuleWith("# tests\r\ntimeout.callSeconds = 1\r\n"));
    const auto start = std::chrono::steady_clock::now();
    Result send = Send(module, In(service->url("silent", "slow")), zip, attachIn);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(send.r, -1);
    EXPECT_EQ(send.code, ORVANE_WS_MAYBE_SENT_ANSWER_LOST) << send;
    EXPECT_NE(send.message.find(kSendAdvice), std::string::npos) << send;
    // 20 seconds leaves ample room over the 1-second limit, yet still catches a wait that ignores
    // it.
    EXPECT_LT(seconds, 20);
    // The request file shows the request arrived whole before the wait ran out, so the answer
    // counts as lost rather than the request as not sent.
    EXPECT_TRUE(orvane_test::Exists(Svc("slow.request")));
}

TEST_F(WsClientSettingsTest, LimitsComeFromTheSettingsFile) {
    WriteBytes(Svc("ok.answer"), SendAnswer("00", Acuse("<a/>")));
    const std::string zipSize = std::to_string(ReadBytes(zip).size());
    {
        // A limit equal to the ZIP's size still lets the file be sent. The block below, one byte
        // less, refuses it, so the limit is inclusive.
        Module module(ModuleWith("limit.zipBytes=" + zipSize + "\n"));
        EXPECT_EQ(Send(module, In(service->url("answer", "ok")), zip, attachIn).r, 0);
    }
    {
        Module module(
            ModuleWith("limit.zipBytes=" + std::to_string(std::stoul(zipSize) - 1) + "\n"));
        Result send = Send(module, In(service->url("answer", "ok")), zip, attachIn);
        EXPECT_EQ(send.code, ORVANE_WS_NOT_SENT_FILE_UNREADABLE) << send;
    }
    {
        // A 2000-byte acknowledgement in an answer capped at 1024 bytes: the request went out, but
        // the answer was too long to accept.
        Module module(ModuleWith("limit.answerBytes=1024\n"));
        WriteBytes(Svc("long.answer"),
                   SendAnswer("00", Acuse("<a>" + std::string(2000, 'x') + "</a>")));
        Result send = Send(module, In(service->url("answer", "long")), zip, attachIn);
        EXPECT_EQ(send.code, ORVANE_WS_MAYBE_SENT_BAD_ANSWER) << send;
    }
    // A setting that cannot be honoured stops the call before anything is sent.
    for (const char* bad :
         {"timeout.callSeconds=0\n", "timeout.callSecs=5\n", "limit.zipBytes=12k\n"}) {
        Module module(ModuleWith(bad));
        // Removed first, so its absence shows that nothing reached the service.
        std::filesystem::remove(Svc("ok.request"));
        Result send = Send(module, In(service->url("answer", "ok")), zip, attachIn);
        EXPECT_EQ(send.code, ORVANE_WS_NOT_SENT_BAD_SETTINGS) << bad << ": " << send;
        EXPECT_FALSE(orvane_test::Exists(Svc("ok.request"))) << bad;
    }
}

// The service is told the file's name as the path spells it: in the ANSI
// code page on Windows (Windows-1252 under Wine), as bytes on Linux.
TEST_F(WsClientTest, TheFileNameArrivesInItsOwnEncoding) {
    orvane_test::ReceptorService receptor(work / "receptor", "");
    Module module;
    struct Case {
        const char* label;
        std::string file;
        std::string record;  // the name in the acknowledgement's record (Windows-1252)
        std::string utf8;    // the name the service stored
    } cases[] = {
#ifndef _WIN32
        {"utf-8", "factura-\xC3\xB1.zip", "factura-\xF1.zip", "factura-\xC3\xB1.zip"},
#endif
        {"windows-1252", "factura-\xF1.zip", "factura-\xF1.zip", "factura-\xC3\xB1.zip"},
        // A byte that Windows-1252 and Latin-1 read apart.
        {"euro", "factura-\x80.zip", "factura-\x80.zip", "factura-\xE2\x82\xAC.zip"},
    };
    for (const Case& c : cases) {
        const std::string path = work / c.file;
        WriteBytes(path, OneEntryZip());
        // The path goes into the record as the case's raw bytes. The record and utf8 columns say
        // how the name must come back.
        Result send = Send(module, In(receptor.url()), path, attachIn);
        ASSERT_EQ(send.r, 0) << c.label << ": " << send;
        // The acknowledgement repeats the name the service stored.
        EXPECT_NE(send.text.find("<nombreArchivo>" + c.record + "</nombreArchivo>"),
                  std::string::npos)
            << c.label << ": " << send.text;
        // The receptor stores each acknowledgement under data, in a folder named by the id that
        // the record's message holds.
        const std::string stored = receptor.folder() + kSeparator + "data" + kSeparator +
                                   send.message + kSeparator + "acuse.xml";
        EXPECT_NE(ReadBytes(stored).find("<nombreArchivo>" + c.utf8 + "</nombreArchivo>"),
                  std::string::npos)
            << c.label;
    }
}

// HTTPS: the service's certificate must come from the authority whose
// certificate lies beside the module, and name the host of the address.
TEST_F(WsClientSettingsTest, HttpsTrustsTheAuthorityBesideTheModule) {
    orvane_test::TlsReceptors tls(work / "tls");
    struct Case {
        const char* label;
        const char* authority;
        std::string url;
        std::string code;
    } cases[] = {
        {"the private authority", "ca.pem", tls.url(), "00"},
        {"another authority", "other-ca.pem", tls.url(), ORVANE_WS_NOT_SENT_NO_CONNECTION},
        {"another host's certificate", "ca.pem", tls.wrongNameUrl(),
         ORVANE_WS_NOT_SENT_NO_CONNECTION},
#ifdef _WIN32
        // Schannel's check of a private authority's certificate in libcurl
        // compares host names only: an address is refused.
        {"an address", "ca.pem", tls.url("127.0.0.1"), ORVANE_WS_NOT_SENT_NO_CONNECTION},
#else
        {"an address", "ca.pem", tls.url("127.0.0.1"), "00"},
#endif
    };
    for (const Case& c : cases) {
        const std::string copy = ModuleWith("");
        // The chosen authority's certificate is placed beside this iteration's copy as
        // orvane-ca.pem, before that copy is loaded.
        std::filesystem::copy_file(tls.folder() + kSeparator + c.authority,
                                   work / ("module" + std::string(1, kSeparator) + "orvane-ca.pem"),
                                   std::filesystem::copy_options::overwrite_existing);
        Module module(copy);
        Result send = Send(module, In(c.url), zip, attachIn);
        // Certificate failures count as no connection, since no request can have gone out.
        EXPECT_EQ(send.code, c.code) << c.label << ": " << send;
    }
}

TEST_F(WsClientSettingsTest, AProxyThatRefusesTheCredentialsSaysSo) {
    WriteBytes(Svc("ok.answer"), SendAnswer("00", Acuse("<a/>")));
    // The proxy accepts only the user puser with the password ppass.
    orvane_test::AuthProxy proxy(work.path(), "puser", "ppass");
    struct Case {
        const char* user;
        const char* password;
        std::string code;
    } cases[] = {
        {"puser", "ppass", "00"},
        {"puser", "wrong", ORVANE_WS_NOT_SENT_PROXY_REFUSED},
        {"", "", ORVANE_WS_NOT_SENT_PROXY_REFUSED},  // none given
    };
    Module module;
    for (const Case& c : cases) {
        // Removed first, so the request file exists only when the proxy let this call through.
        std::filesystem::remove(Svc("ok.request"));
        InParameter in = In(service->url("answer", "ok"));
        PutField(in.proxyActive, "true");
        PutField(in.proxyAddress, "127.0.0.1");
        // proxyPort is a number, not a text field, so it is assigned directly.
        in.proxyPort = proxy.port();
        PutField(in.proxyUser, c.user);
        PutField(in.proxyPassword, c.password);
        Result send = Send(module, in, zip, attachIn);
        EXPECT_EQ(send.code, c.code) << c.password << ": " << send;
        EXPECT_EQ(orvane_test::Exists(Svc("ok.request")), c.code == "00") << c.password;
    }
    // For proxies that tunnel only to TLS ports: plain HTTP as a proxy request.
    Module untunnelled(ModuleWith("proxy.tunnelHttp=0\n"));
    std::filesystem::remove(Svc("ok.request"));
    InParameter in = In(service->url("answer", "ok"));
    PutField(in.proxyActive, "true");
    PutField(in.proxyAddress, "127.0.0.1");
    in.proxyPort = proxy.port();
    PutField(in.proxyUser, "puser");
    PutField(in.proxyPassword, "ppass");
    Result send = Send(untunnelled, in, zip, attachIn);
    EXPECT_EQ(send.code, "00") << send;
    EXPECT_TRUE(orvane_test::Exists(Svc("ok.request")));
}

}  // namespace
