/* Records and entry points shared by the controller and its outside modules.
 *
 * The records cross the boundary into orvane_ws_receptor by value, so their
 * layout is fixed: 32-bit little-endian integers, NUL-terminated single-byte
 * texts (Windows-1252) holding at most their size minus one characters, and
 * every unused byte zero (callers zero-fill a record before setting fields).
 * This header depends on nothing but the C standard headers. */
#ifndef ORVANE_WSRECORDS_H
#define ORVANE_WSRECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Connection and identity data, the same for a send and a query. */
typedef struct InParameter {
    char proxyActive[10]; /* "true" switches the proxy on */
    char reserved[100];
    char proxyAddress[26];
    int32_t proxyPort;
    char proxyUser[50];
    char proxyPassword[50]; /* clear text; only when proxyActive is "true" */
    char activeMtom[10];
    char ruc[12];
    char usuario[50];
    char password[406];
    char url[150]; /* receptor service address */
    char ip[40];
    char mac[20];
    char guid[256];
    char pathApplication[512]; /* set by a send only */
} InParameter;

/* The file to send. */
typedef struct SendValParameter {
    char pathAttachIn[512];
    char numeroTransaccion[50];
    char fileName[256]; /* path of the ZIP file */
} SendValParameter;

/* The answer to a send. */
typedef struct SendOutParameter {
    char errCode[25];       /* "ACUSE_FILE_BIG": stringXml names a file */
    char errMessage[151];   /* after an acceptance: the acknowledgement's identity */
    int32_t errIs;          /* 0 when the service accepted the file */
    char stringXml[131072]; /* acknowledgement XML, or the path of its file */
} SendOutParameter;

/* A query. */
typedef struct ReceiveValParameter {
    char pathAttachIn[512];
    char consulta[4096];
} ReceiveValParameter;

/* The answer to a query. */
typedef struct ReceiveOutParameter {
    char errCode[25]; /* "00" announces a response file */
    char errMessage[151];
    int32_t errIs; /* 0 when the query succeeded */
    char reserved[512];
    char file_detail[512]; /* path of the response file written by the module */
} ReceiveOutParameter;

/* What the entry points return, named once for both sides. */

/* XValidateZip (qemo_common). */
enum OrvaneZipCode {
    ORVANE_ZIP_VALID = 0,
    ORVANE_ZIP_MISSING = -20, /* no file at the path */
    ORVANE_ZIP_SEVERAL_ENTRIES = -21,
    ORVANE_ZIP_NOT_XML = -22, /* the one entry is not an XML file */
    ORVANE_ZIP_EMPTY = -23,   /* an archive without entries */
    ORVANE_ZIP_NOT_ZIP = -24,
    ORVANE_ZIP_ENTRY_DAMAGED = -25,
    ORVANE_ZIP_ENTRY_TOO_LARGE = -26,
    ORVANE_ZIP_UNREADABLE = -27,
    /* Never returned by the module: the gateway's answer when qemo_common or
       its entry point could not be bound. */
    ORVANE_ZIP_NO_MODULE = -1
};

/* DoEncryptStr and DoDecryptStr (qemo_common). */
enum OrvaneCipherCode {
    ORVANE_CIPHER_DONE = 0,
    ORVANE_CIPHER_NULL_ARGUMENT = -30,
    ORVANE_CIPHER_TOO_LONG = -31, /* DoEncryptStr: over 255 bytes */
    ORVANE_CIPHER_NOT_OURS = -32, /* DoDecryptStr: not our format */
    ORVANE_CIPHER_REJECTED = -33, /* DoDecryptStr: tampered with, other key */
    ORVANE_CIPHER_CRYPTO_FAILED = -34
};

/* DoEncryptFile, DoDecryptFile, XZipFiles, XUnZipFiles (qemo_common). */
#define ORVANE_NOT_SUPPORTED (-40)

/* gSoapEnvio and gSoapRecepcion (orvane_ws_receptor). */
enum OrvaneSoapResult {
    ORVANE_SOAP_ANSWERED = 0, /* the service answered; errIs 0 */
    ORVANE_SOAP_REFUSED = 1,  /* the service refused; errCode|errMessage are its own */
    ORVANE_SOAP_FAILED = -1   /* the call failed; errCode is one of the client codes */
};
/* errCode of an accepted send whose acknowledgement was too large for
   stringXml, which then holds the path of the file that holds it. */
#define ORVANE_ACUSE_FILE_BIG "ACUSE_FILE_BIG"
/* The service's code of an accepted send. */
#define ORVANE_CODE_ACCEPTED "00"
/* errCode of a query answered with a response file (file_detail). */
#define ORVANE_CODE_RESPONSE_FILE "00"

/* The client codes: errCode after ORVANE_SOAP_FAILED, with errMessage
   saying why (modules/orvane_ws_receptor/README.md).

   NOT_SENT: the request did not reach the service whole; it may be sent
   again. In turn: the ZIP file could not be read or is too large; no
   connection, or it broke while sending; no service address; the proxy
   refused the proxy credentials; the module's settings file is not valid. */
#define ORVANE_WS_NOT_SENT_FILE_UNREADABLE "-101"
#define ORVANE_WS_NOT_SENT_NO_CONNECTION "-102"
#define ORVANE_WS_NOT_SENT_NO_ADDRESS "-106"
#define ORVANE_WS_NOT_SENT_PROXY_REFUSED "-110"
#define ORVANE_WS_NOT_SENT_BAD_SETTINGS "-111"
/* MAYBE_SENT: the request may have reached the service (a send may have
   been accepted): query before sending again. In turn: an HTTP status
   other than 200 without a fault; not a SOAP answer of this service, or
   too large; a received acknowledgement or response file could not be
   stored; an internal failure (memory exhausted); sent whole, but no
   complete answer came back (time limit, connection closed, answer cut);
   "00" without its acknowledgement or file, or an answer without a code. */
#define ORVANE_WS_MAYBE_SENT_HTTP_STATUS "-103"
#define ORVANE_WS_MAYBE_SENT_BAD_ANSWER "-104"
#define ORVANE_WS_MAYBE_SENT_CANNOT_STORE "-105"
#define ORVANE_WS_MAYBE_SENT_INTERNAL "-107"
#define ORVANE_WS_MAYBE_SENT_ANSWER_LOST "-108"
#define ORVANE_WS_MAYBE_SENT_INCOMPLETE "-109"

/* Marks an entry point that a module exports. */
#if defined(_WIN32)
#define ORVANE_MODULE_EXPORT __declspec(dllexport)
#else
#define ORVANE_MODULE_EXPORT __attribute__((visibility("default")))
#endif

/* Size of every text result buffer handed to an entry point. */
#define ORVANE_RESULT_BUFFER_SIZE 512

/* Entry points, all exported with C linkage under these names. */
typedef int (*Winipcfg_GetNicAll_t)(char* result);
typedef int (*Winipcfg_GetNicDefault_t)(char* result);
typedef int (*Winipcfg_GetMAC_t)(const char* adapterName, char* result);
typedef int (*Winipcfg_GetIP_t)(const char* adapterName, char* result);
typedef int (*DoEncryptStr_t)(const char* text, char* result, const char* key);
typedef int (*DoDecryptStr_t)(const char* text, char* result, const char* key);
typedef int (*XValidateZip_t)(const char* zipPath);
typedef int (*DoEncryptFile_t)(int32_t a, int32_t b, int32_t c);
typedef int (*DoDecryptFile_t)(int32_t a, int32_t b, int32_t c);
typedef int (*XZipFiles_t)(int32_t a, int32_t b, int32_t c);
typedef int (*XUnZipFiles_t)(int32_t a, int32_t b);
typedef int (*gSoapEnvio_t)(InParameter in, SendValParameter val, SendOutParameter* out);
typedef int (*gSoapRecepcion_t)(InParameter in, ReceiveValParameter val, ReceiveOutParameter* out);

#ifdef __cplusplus
} /* extern "C" */

#define ORVANE_PIN(record, field, offset, size)                             \
    static_assert(offsetof(record, field) == (offset), #record "." #field); \
    static_assert(sizeof(((record*)0)->field) == (size), #record "." #field)

ORVANE_PIN(InParameter, proxyActive, 0, 10);
ORVANE_PIN(InParameter, reserved, 10, 100);
ORVANE_PIN(InParameter, proxyAddress, 110, 26);
ORVANE_PIN(InParameter, proxyPort, 136, 4);
ORVANE_PIN(InParameter, proxyUser, 140, 50);
ORVANE_PIN(InParameter, proxyPassword, 190, 50);
ORVANE_PIN(InParameter, activeMtom, 240, 10);
ORVANE_PIN(InParameter, ruc, 250, 12);
ORVANE_PIN(InParameter, usuario, 262, 50);
ORVANE_PIN(InParameter, password, 312, 406);
ORVANE_PIN(InParameter, url, 718, 150);
ORVANE_PIN(InParameter, ip, 868, 40);
ORVANE_PIN(InParameter, mac, 908, 20);
ORVANE_PIN(InParameter, guid, 928, 256);
ORVANE_PIN(InParameter, pathApplication, 1184, 512);
static_assert(sizeof(InParameter) == 1696, "InParameter size");

ORVANE_PIN(SendValParameter, pathAttachIn, 0, 512);
ORVANE_PIN(SendValParameter, numeroTransaccion, 512, 50);
ORVANE_PIN(SendValParameter, fileName, 562, 256);
static_assert(sizeof(SendValParameter) == 818, "SendValParameter size");

ORVANE_PIN(SendOutParameter, errCode, 0, 25);
ORVANE_PIN(SendOutParameter, errMessage, 25, 151);
ORVANE_PIN(SendOutParameter, errIs, 176, 4);
ORVANE_PIN(SendOutParameter, stringXml, 180, 131072);
static_assert(sizeof(SendOutParameter) == 131252, "SendOutParameter size");

ORVANE_PIN(ReceiveValParameter, pathAttachIn, 0, 512);
ORVANE_PIN(ReceiveValParameter, consulta, 512, 4096);
static_assert(sizeof(ReceiveValParameter) == 4608, "ReceiveValParameter size");

ORVANE_PIN(ReceiveOutParameter, errCode, 0, 25);
ORVANE_PIN(ReceiveOutParameter, errMessage, 25, 151);
ORVANE_PIN(ReceiveOutParameter, errIs, 176, 4);
ORVANE_PIN(ReceiveOutParameter, reserved, 180, 512);
ORVANE_PIN(ReceiveOutParameter, file_detail, 692, 512);
static_assert(sizeof(ReceiveOutParameter) == 1204, "ReceiveOutParameter size");

#undef ORVANE_PIN
#endif /* __cplusplus */

#endif /* ORVANE_WSRECORDS_H */
