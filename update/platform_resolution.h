#pragma once
// Whether the running platform has a key, and which. An immutable value.
#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>

namespace quorvel::update {

class PlatformResolution {
public:
    PlatformResolution(bool isSupported, std::optional<QString> platformKey);

    // The one resolution without a key, made on first use, kept for the process.
    static const PlatformResolution& Unsupported();

    bool IsSupported() const { return isSupported_; }
    const std::optional<QString>& PlatformKey() const { return platformKey_; }

    // Diagnostic text naming the type and both members.
    QString ToString() const;

    bool operator==(const PlatformResolution&) const = default;

    // Lets `auto [supported, key] = resolution;` take it apart.
    template <std::size_t I>
    decltype(auto) get() const {
        if constexpr (I == 0)
            return isSupported_;
        else
            return (platformKey_);
    }

private:
    bool isSupported_;
    std::optional<QString> platformKey_;
};

}  // namespace quorvel::update

template <>
struct std::tuple_size<quorvel::update::PlatformResolution> : std::integral_constant<std::size_t, 2> {};
template <>
struct std::tuple_element<0, quorvel::update::PlatformResolution> {
    using type = bool;
};
template <>
struct std::tuple_element<1, quorvel::update::PlatformResolution> {
    using type = const std::optional<QString>&;
};
