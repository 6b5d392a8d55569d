// Base64 for the large payloads of project records and data URLs: the
// standard alphabet with padding, written and read a group of four
// characters at a time. Several times faster than QByteArray's codec, which
// goes a character at a time; the output is byte for byte the same.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vl {

// `prefix` followed by the base64 of `bytes`, in one allocation.
QByteArray base64WithPrefix(QByteArrayView prefix, QByteArrayView bytes);

// The bytes of well-formed base64 (length a multiple of four, padding only
// at the end); nullopt for anything else, as QByteArray::fromBase64Encoding
// with AbortOnBase64DecodingErrors refuses it. Text that reader accepts
// beyond the strict form (missing padding) is handed to it.
std::optional<QByteArray> fromBase64Strict(QByteArrayView text);

} // namespace vl
