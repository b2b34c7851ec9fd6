/*
 * Gathers the application's actions into one std::variant of small value structs, each with
 * defaulted equality, so two messages compare equal only when they hold the same alternative with
 * equal fields. Msg adds only a converting constructor over that variant, so handlers dispatch by
 * visiting Msg::value, typically with an Overloaded set of lambdas. Messages cross the toolkit
 * type-erased: senders wrap them with to_message and handlers unwrap them with from_message.
 */
#pragma once
// Every message the application handles: user actions on the pages, the poll hook's navigation
// and refresh tick, and the wake-up of the single-instance service. One struct per variant,
// in declaration order; `Msg` wraps the variant so that `Msg::Navigate{Page::Wifi}` converts
// to a Msg. Copying a Msg copies its texts (cloning).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/page.h"
#include "app/theme_preference.h"
#include "fenra/message.h"

namespace talvio {

// Alternatives without fields, such as the Toggle and Close ones, carry no data: the action is the
// type itself.
struct Msg {
  struct Navigate {
    // Defaults to Page::Home, so a default Navigate{} targets that page.
    Page page = Page::Home;
    bool operator==(const Navigate&) const = default;
  };
  struct GoHome {
    bool operator==(const GoHome&) const = default;
  };
  struct ToggleWifi {
    bool operator==(const ToggleWifi&) const = default;
  };
  struct SelectNetwork {
    std::string ssid;
    bool operator==(const SelectNetwork&) const = default;
  };
  struct SetPassword {
    // The field's whole text, not one keystroke; copying the Msg copies it too.
    std::string password;
    bool operator==(const SetPassword&) const = default;
  };
  struct ToggleShowPassword {
    bool operator==(const ToggleShowPassword&) const = default;
  };
  struct ConnectWifi {
    bool operator==(const ConnectWifi&) const = default;
  };
  struct RemoveNetwork {
    std::string ssid;
    bool operator==(const RemoveNetwork&) const = default;
  };
  struct RescanWifi {
    bool operator==(const RescanWifi&) const = default;
  };
  struct OpenCaptivePortal {
    bool operator==(const OpenCaptivePortal&) const = default;
  };
  struct ToggleBluetooth {
    bool operator==(const ToggleBluetooth&) const = default;
  };
  struct SelectBtDevice {
    // Bluetooth devices are named by their address text in each message that acts on one: select,
    // pair, disconnect and remove.
    std::string address;
    bool operator==(const SelectBtDevice&) const = default;
  };
  struct PairBtDevice {
    std::string address;
    bool operator==(const PairBtDevice&) const = default;
  };
  struct DisconnectBtDevice {
    std::string address;
    bool operator==(const DisconnectBtDevice&) const = default;
  };
  struct RemoveBtDevice {
    std::string address;
    bool operator==(const RemoveBtDevice&) const = default;
  };
  struct RescanBluetooth {
    bool operator==(const RescanBluetooth&) const = default;
  };
  struct SetBrightness {
    float fraction = 0.0f;  // 0.0 to 1.0
    bool operator==(const SetBrightness&) const = default;
  };
  struct SetVolume {
    float fraction = 0.0f;
    bool operator==(const SetVolume&) const = default;
  };
  struct ToggleMute {
    bool operator==(const ToggleMute&) const = default;
  };
  struct SetDefaultSink {
    // A numeric id rather than a text, unlike the Bluetooth and network messages; SetDefaultSource
    // carries the same kind of id.
    std::uint32_t id = 0;
    bool operator==(const SetDefaultSink&) const = default;
  };
  struct SetDefaultSource {
    std::uint32_t id = 0;
    bool operator==(const SetDefaultSource&) const = default;
  };
  struct SetMicVolume {
    float fraction = 0.0f;
    bool operator==(const SetMicVolume&) const = default;
  };
  struct ToggleMicMute {
    bool operator==(const ToggleMicMute&) const = default;
  };
  struct SetPowerProfile {
    // The profile travels as free text, and nothing in the type limits it to known profiles.
    std::string profile;
    bool operator==(const SetPowerProfile&) const = default;
  };
  struct PreviewBatteryWarn {
    // Each Preview message has a Set twin with the same field, so a handler tells them apart by
    // type alone; the percent is unsigned with no upper bound in the type.
    std::uint32_t percent = 0;
    bool operator==(const PreviewBatteryWarn&) const = default;
  };
  struct SetBatteryWarn {
    std::uint32_t percent = 0;
    bool operator==(const SetBatteryWarn&) const = default;
  };
  struct PreviewBatterySuspend {
    std::uint32_t percent = 0;
    bool operator==(const PreviewBatterySuspend&) const = default;
  };
  struct SetBatterySuspend {
    std::uint32_t percent = 0;
    bool operator==(const SetBatterySuspend&) const = default;
  };
  struct ToggleNightLight {
    bool operator==(const ToggleNightLight&) const = default;
  };
  struct SetNightLightTemperature {
    std::uint32_t kelvin = 0;
    bool operator==(const SetNightLightTemperature&) const = default;
  };
  struct PreviewTextScale {
    // Defaults to 1.0f rather than 0, as the display and output scale messages do, so a default
    // message holds a factor of one.
    float factor = 1.0f;
    bool operator==(const PreviewTextScale&) const = default;
  };
  struct SetTextScale {
    float factor = 1.0f;
    bool operator==(const SetTextScale&) const = default;
  };
  struct PreviewDisplayScale {
    float scale = 1.0f;
    bool operator==(const PreviewDisplayScale&) const = default;
  };
  // Carries no scale: it flips a mode, while PreviewDisplayScale and SetDisplayScale carry the
  // value.
  struct ToggleAutoDisplayScale {
    bool operator==(const ToggleAutoDisplayScale&) const = default;
  };
  struct SetDisplayScale {
    float scale = 1.0f;
    bool operator==(const SetDisplayScale&) const = default;
  };
  struct SetScreenSleep {
    std::uint32_t seconds = 0;  // 0 = never
    bool operator==(const SetScreenSleep&) const = default;
  };
  struct ToggleRotationMenu {
    bool operator==(const ToggleRotationMenu&) const = default;
  };
  struct SelectRotation {
    // A position in a list as std::size_t, not an angle; SelectOutputMode uses the same form.
    std::size_t index = 0;
    bool operator==(const SelectRotation&) const = default;
  };
  struct CloseRotationMenu {
    bool operator==(const CloseRotationMenu&) const = default;
  };
  struct SelectOutput {
    // Outputs are named by connector text, the same string the output launchers take.
    std::string connector;
    bool operator==(const SelectOutput&) const = default;
  };
  struct SetDisplayMode {
    bool extend = false;  // false: mirror
    bool operator==(const SetDisplayMode&) const = default;
  };
  struct ToggleOutputAutoScale {
    bool operator==(const ToggleOutputAutoScale&) const = default;
  };
  struct PreviewOutputScale {
    // A float here while spawn_output_scale_job takes a double, so the value widens on its way:
    // 1.1f arrives as 1.100000023841858.
    float scale = 1.0f;
    bool operator==(const PreviewOutputScale&) const = default;
  };
  struct SetOutputScale {
    float scale = 1.0f;
    bool operator==(const SetOutputScale&) const = default;
  };
  struct ToggleModeMenu {
    bool operator==(const ToggleModeMenu&) const = default;
  };
  struct SelectOutputMode {
    std::size_t index = 0;
    bool operator==(const SelectOutputMode&) const = default;
  };
  struct CloseModeMenu {
    bool operator==(const CloseModeMenu&) const = default;
  };
  struct PlaceOutput {
    std::uint8_t side = 0;  // 0 left, 1 right, 2 above, 3 below
    bool operator==(const PlaceOutput&) const = default;
  };
  struct SetOutputEnabled {
    bool enabled = false;
    bool operator==(const SetOutputEnabled&) const = default;
  };
  struct ToggleDoNotDisturb {
    bool operator==(const ToggleDoNotDisturb&) const = default;
  };
  struct ToggleShowOnLockScreen {
    bool operator==(const ToggleShowOnLockScreen&) const = default;
  };
  struct ToggleChannelBlocked {
    // The pair of texts names the channel, so both ids travel together.
    std::string app_id;
    std::string channel_id;
    bool operator==(const ToggleChannelBlocked&) const = default;
  };
  struct ToggleLocation {
    bool operator==(const ToggleLocation&) const = default;
  };
  struct ToggleAirplaneMode {
    bool operator==(const ToggleAirplaneMode&) const = default;
  };
  struct ToggleHotspot {
    bool operator==(const ToggleHotspot&) const = default;
  };
  struct LaunchApp {
    // The command as separate words, so nothing has to split one string on spaces; the type does
    // not rule out an empty vector.
    std::vector<std::string> command;
    bool operator==(const LaunchApp&) const = default;
  };
  struct SetThemePreference {
    ThemePreference preference = ThemePreference::Auto;
    bool operator==(const SetThemePreference&) const = default;
  };
  struct SetWallpaperVariant {
    bool dark = false;
    bool operator==(const SetWallpaperVariant&) const = default;
  };
  struct SetLanguage {
    // A view holds no text of its own: copying the Msg copies only its pointer and length, unlike
    // the std::string fields, while == compares the characters, so the text must outlive every
    // copy.
    std::string_view code;  // a static text of the language table
    bool operator==(const SetLanguage&) const = default;
  };
  struct ToggleNtp {
    bool operator==(const ToggleNtp&) const = default;
  };
  struct ToggleDatePicker {
    bool operator==(const ToggleDatePicker&) const = default;
  };
  struct SetDate {
    std::int32_t year = 2000;
    std::uint8_t month = 1;  // 1 to 12
    // Like month, day counts from 1; nothing here checks it against the month's length, so
    // SetDate{2023, 2, 31} builds.
    std::uint8_t day = 1;
    bool operator==(const SetDate&) const = default;
  };
  struct ShowCalendarMonth {
    // Names a month to show, with no day; the year is signed, so the type allows years before 0.
    std::int32_t year = 2000;
    std::uint8_t month = 1;  // 1 to 12
    bool operator==(const ShowCalendarMonth&) const = default;
  };
  struct SetTime {
    // Three plain bytes with no range check of their own; the type alone would allow an hour of
    // 255.
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    bool operator==(const SetTime&) const = default;
  };
  struct ApplyDateTime {
    bool operator==(const ApplyDateTime&) const = default;
  };
  struct SetSearch {
    // The full text of the search, not a change to it.
    std::string text;
    bool operator==(const SetSearch&) const = default;
  };
  struct Tick {
    // The poll hook's refresh tick, and also the wake-up open_screen sends so that the loop takes
    // the pages waiting in the mailbox.
    bool operator==(const Tick&) const = default;
  };
  struct CheckUpdates {
    bool operator==(const CheckUpdates&) const = default;
  };

  using Variant = std::variant<
      Navigate, GoHome, ToggleWifi, SelectNetwork, SetPassword, ToggleShowPassword, ConnectWifi,
      RemoveNetwork, RescanWifi, OpenCaptivePortal, ToggleBluetooth, SelectBtDevice, PairBtDevice,
      DisconnectBtDevice, RemoveBtDevice, RescanBluetooth, SetBrightness, SetVolume, ToggleMute,
      SetDefaultSink, SetDefaultSource, SetMicVolume, ToggleMicMute, SetPowerProfile,
      PreviewBatteryWarn, SetBatteryWarn, PreviewBatterySuspend, SetBatterySuspend,
      ToggleNightLight, SetNightLightTemperature, PreviewTextScale, SetTextScale,
      PreviewDisplayScale, ToggleAutoDisplayScale, SetDisplayScale, SetScreenSleep,
      ToggleRotationMenu, SelectRotation, CloseRotationMenu, SelectOutput, SetDisplayMode,
      ToggleOutputAutoScale, PreviewOutputScale, SetOutputScale, ToggleModeMenu, SelectOutputMode,
      CloseModeMenu, PlaceOutput, SetOutputEnabled, ToggleDoNotDisturb, ToggleShowOnLockScreen,
      ToggleChannelBlocked, ToggleLocation, ToggleAirplaneMode, ToggleHotspot, LaunchApp,
      SetThemePreference, SetWallpaperVariant, SetLanguage, ToggleNtp, ToggleDatePicker, SetDate,
      ShowCalendarMonth, SetTime, ApplyDateTime, SetSearch, Tick, CheckUpdates>;

  // Accepts anything the variant can be built from, so a Msg::Tick{} converts without naming
  // Variant; excluding Msg itself keeps copies of a non-const Msg on the copy constructor, which
  // this template would otherwise beat. Being user-declared, it also leaves Msg without a default
  // constructor, so Msg{} does not compile.
  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V&&> &&
                                              !std::is_same_v<std::decay_t<V>, Msg>>>
  Msg(V&& v) : value(std::forward<V>(v)) {}

  // The held action; its index follows the order of the variant's list.
  Variant value;
  // Equal only when both hold the same alternative and that alternative's fields compare equal.
  bool operator==(const Msg&) const = default;
};

// The toolkit carries messages type-erased; these wrap and unwrap a Msg.
inline fenra::Message to_message(Msg msg) {
  // Takes the Msg by value and moves it on, so a caller that passes an rvalue makes no copy here.
  return fenra::Message::of(std::move(msg));
}
inline const Msg* from_message(const fenra::Message& m) {
  return m.get<Msg>();
}

// An overload set for exhaustive std::visit.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// The deduction guide lets Overloaded{lambda, lambda} deduce its bases from the lambdas' types,
// which aggregate deduction before C++20 could not do.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace talvio
