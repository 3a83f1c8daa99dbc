#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velk {

// The section a configured model belongs to, in the order the settings page shows them.
enum class ModelKind { local, internet, custom };

inline constexpr std::array<ModelKind, 3> allModelKinds{ModelKind::local, ModelKind::internet,
                                                        ModelKind::custom};

// The stored member name: "local", "internet", "custom".
QString modelKindName(ModelKind kind);
std::optional<ModelKind> modelKindFromName(const QString& name);

} // namespace velk
