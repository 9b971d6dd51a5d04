#pragma once

#include <QtGlobal>

// Result codes of the automation protocol that either end produces (a server may send any code).
namespace AutomationCodes {
inline constexpr quint32 Fail = 0x80004005u;               // E_FAIL: the generic failure
inline constexpr quint32 NotImplemented = 0x80004001u;     // E_NOTIMPL
inline constexpr quint32 NoObject = 0x80004003u;           // E_POINTER: object not set
inline constexpr quint32 InvalidArgument = 0x80070057u;    // E_INVALIDARG
inline constexpr quint32 InvalidClassString = 0x800401F3u; // CO_E_CLASSSTRING: empty ProgID
inline constexpr quint32 ClassNotRegistered = 0x80040154u; // REGDB_E_CLASSNOTREG
inline constexpr quint32 ServerExecFailure = 0x80080005u;  // CO_E_SERVER_EXEC_FAILURE
inline constexpr quint32 ServerUnavailable = 0x800706BAu; // RPC_S_SERVER_UNAVAILABLE: died mid-call
inline constexpr quint32 Disconnected = 0x80010108u;      // RPC_E_DISCONNECTED: call after the end
inline constexpr quint32 InvalidReply = 0x80010009u;      // RPC_E_INVALID_DATAPACKET
inline constexpr quint32 Exception = 0x80020009u;         // DISP_E_EXCEPTION
inline constexpr quint32 UnknownName = 0x80020006u;       // DISP_E_UNKNOWNNAME
inline constexpr quint32 TypeMismatch = 0x80020005u;      // DISP_E_TYPEMISMATCH
inline constexpr quint32 BadParamCount = 0x8002000Eu;     // DISP_E_BADPARAMCOUNT
inline constexpr quint32 BadHandle = 0x80070006u;         // E_HANDLE
inline constexpr quint32 NoPrinter = 0x80070709u;         // no default printer
inline constexpr quint32 Timeout = 0x8001011Fu;           // RPC_E_TIMEOUT: no answer in time
inline constexpr quint32 ReplyTooLarge = 0x8007000Eu;     // E_OUTOFMEMORY: reply over the limit
} // namespace AutomationCodes
