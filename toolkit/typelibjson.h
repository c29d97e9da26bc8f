#pragma once

// Inside the toolkit: a type library as a JSON object, for documents that
// embed one (the registry keeps type libraries whole).

#include "typelib.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace tk::detail {

QJsonObject TypeLibraryToJson(const TypeLibrary &library);
std::optional<TypeLibrary> TypeLibraryFromJson(const QJsonObject &object, QString *error);

// "{XXXXXXXX-...}" text and back; nullopt for malformed text.
QString GuidText(const QUuid &uuid);
std::optional<QUuid> ParseGuid(const QString &text);

} // namespace tk::detail
