/*
 * Maps what a request returned to an exit status and a sentence for the user. JudgeRequest first
 * reads the controller's return value, then, for a failed SOAP call, the module's answer code,
 * then the local-failure table. Anything it does not recognize is treated as possibly sent, so the
 * advice is to query before sending again. OutcomeWord gives each exit status its --json word, and
 * MessageForEmptyAnswer reuses the table's hints for the ZIP findings whose answer the component
 * leaves unchanged. Both tables are searched in order.
 */
#include "outcome.h"

#include <cstring>

#include "wsrecords.h"

namespace orvane::cli {

namespace {

// Answer codes (text) of a failed SOAP call that mean nothing left the machine; only these allow a
// plain rerun.
const char* const kNotSentModuleCodes[] = {
    ORVANE_WS_NOT_SENT_FILE_UNREADABLE,
    ORVANE_WS_NOT_SENT_NO_CONNECTION,
    ORVANE_WS_NOT_SENT_NO_ADDRESS,
    ORVANE_WS_NOT_SENT_PROXY_REFUSED,
    ORVANE_WS_NOT_SENT_BAD_SETTINGS,
    // The ZIP check's module could not be loaded (the request returns -1).
    "-19",
};

// The controller's codes of a request that stopped before anything was
// sent, with what the user can do about them (README, "Result codes of the
// requests").
struct LocalFailure {
    int code;
    const char* hint;
};
// Controller return values (integers) that stop a request before anything is sent; each carries
// the hint shown after "nothing was sent: ".
const LocalFailure kLocalFailures[] = {
    {-10, "the ruc must have 11 characters (--ruc or ORVANE_RUC)"},
    {-11, "the usuario must have 8 characters at most (--usuario or ORVANE_USUARIO)"},
    {-12, "the password must not be empty"},
    {-13, "the codigo de envio must have 12 characters (--codigo or ORVANE_CODIGO)"},
    {-14, "the transaction number may have 49 characters at most"},
    {-15, "the ZIP file's path may have 255 bytes at most"},
    {-16, "the query may have 4095 characters at most"},
    {-17, "a setting of application.properties is too long for its field"},
    {-18, "the SOAP module orvane_ws_receptor could not be loaded (see orvane check)"},
    {-20, "the ZIP file does not exist"},
    {-21, "the ZIP file must hold exactly one entry"},
    {-22, "the ZIP file's entry must be an XML file"},
    {-23, "the ZIP file is empty"},
    {-24, "the file is not a ZIP archive"},
    {-25, "the ZIP file's entry is damaged"},
    {-26, "the ZIP file's entry is larger than 64 MiB"},
    {-27, "the ZIP file cannot be read"},
    {-30, "configuration.pathAttachIn or configuration.pathSourceIn is empty (see orvane check)"},
    {-31, "the stored proxy.password does not decrypt: set it again with orvane proxy"},
    {-32, "application.properties could not be read"},
};

bool IsNotSentModuleCode(const std::string& code) {
    for (const char* known : kNotSentModuleCodes) {
        if (code == known) {
            return true;
        }
    }
    return false;
}

const LocalFailure* FindLocalFailure(int r) {
    for (const LocalFailure& failure : kLocalFailures) {
        if (failure.code == r) {
            return &failure;
        }
    }
    return nullptr;
}

}  // namespace

// Every enumerator has a case; the final return covers a value outside the enum.
const char* OutcomeWord(ExitStatus status) {
    switch (status) {
        case kExitSuccess:
            return "success";
        case kExitRefused:
            return "refused";
        case kExitUsage:
            return "usage";
        case kExitNotSent:
            return "not-sent";
        case kExitMaybeSent:
            return "maybe-sent";
        case kExitInstallation:
            return "installation";
        case kExitFailed:
            return "failed";
        case kExitAltered:
            return "altered";
    }
    return "failed";
}

Verdict JudgeRequest(int r, const std::string& answerCode, const std::string& what, bool isSend) {
    const std::string queryFirst = isSend ? ": query it before sending it again" : "";
    if (r == ORVANE_SOAP_ANSWERED) {
        return {kExitSuccess, ""};
    }
    if (r == ORVANE_SOAP_REFUSED) {
        return {kExitRefused, "the service refused " + what};
    }
    if (r == ORVANE_SOAP_FAILED) {
        // An answer code not in the list, including one this tool does not know, falls through to
        // maybe-sent.
        if (IsNotSentModuleCode(answerCode)) {
            return {kExitNotSent, what + " did not reach the service; it may be run again"};
        }
        // The MAYBE_SENT codes, and any code this tool does not know.
        return {kExitMaybeSent, what + " may have reached the service" + queryFirst};
    }
    // Checked before the table, which holds no code in this range; for example -50 gives exit 5.
    if (r >= -53 && r <= -49) {
        return {kExitInstallation, "the component refused the installation (" + std::to_string(r) +
                                       "): nothing was sent; run orvane check to see why"};
    }
    // For example r = -20 gives exit 3 with "nothing was sent: the ZIP file does not exist".
    if (const LocalFailure* failure = FindLocalFailure(r)) {
        return {kExitNotSent, "nothing was sent: " + std::string(failure->hint)};
    }
    if (r == -28 || r == -29) {
        return {
            kExitMaybeSent,
            "the service answered, but its response file could not be handed over" + queryFirst};
    }
    // -98: an unexpected failure in the middle of a request, which may have
    // been sent.
    return {kExitMaybeSent, "an unexpected failure inside the component (" + std::to_string(r) +
                                "); " + what + " may have reached the service" + queryFirst};
}

const char* MessageForEmptyAnswer(int r) {
    // Only -27 to -23 qualify, and all five are in the table, so the lookup below always finds an
    // entry: -26 gives the 64 MiB hint.
    if (r < -27 || r > -23) {
        return nullptr;
    }
    return FindLocalFailure(r)->hint;
}

}  // namespace orvane::cli
