#pragma once
// The toolkit only stores, copies and hands on the application's messages, so it sees them
// type-erased. A default-constructed Message is the "absent" value.

#include <memory>
#include <typeinfo>
#include <utility>

namespace fenra {

class Message {
 public:
  Message() = default;

  template <class T>
  static Message of(T value) {
    Message m;
    m.value_ = std::make_shared<const T>(std::move(value));
    m.type_ = &typeid(T);
    return m;
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // The payload when it is a T, else nullptr.
  template <class T>
  const T* get() const {
    if (!value_ || *type_ != typeid(T)) return nullptr;
    return static_cast<const T*>(value_.get());
  }

 private:
  std::shared_ptr<const void> value_;
  const std::type_info* type_ = nullptr;
};

}  // namespace fenra
