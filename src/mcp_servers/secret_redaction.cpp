#include "mcp_servers/secret_redaction.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zelmar::mcp_servers {

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

}  // namespace

SecretRedactor SecretRedactor::from_environment() {
  std::vector<std::string> secrets;
  for (const char* variable : SECRET_ENVIRONMENT_VARIABLES) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    secrets.emplace_back(value);
    secrets.push_back(trimmed(value));
  }
  return SecretRedactor(std::move(secrets));
}

SecretRedactor::SecretRedactor(std::vector<std::string> secrets) {
  for (std::string& s : secrets) {
    if (s.empty()) continue;
    std::string lower = lower_ascii(std::move(s));
    if (std::find(secrets_.begin(), secrets_.end(), lower) == secrets_.end())
      secrets_.push_back(std::move(lower));
  }
  // A key that holds another is replaced first, whole.
  std::sort(secrets_.begin(), secrets_.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretRedactor::text(std::string text) const {
  if (secrets_.empty()) return text;
  static const std::string mark = "[redacted]";
  for (const std::string& secret : secrets_) {
    if (text.size() < secret.size()) continue;
    std::string lower = lower_ascii(text);
    if (lower.find(secret) == std::string::npos) continue;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = lower.find(secret); at != std::string::npos;
         at = lower.find(secret, from)) {
      out.append(text, from, at - from);
      out += mark;
      from = at + secret.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

Value SecretRedactor::value(const Value& value) const {
  if (secrets_.empty()) return value;
  if (value.is_str()) {
    std::string redacted = text(value.as_str());
    return redacted == value.as_str() ? value : Value(std::move(redacted));
  }
  if (value.is_list() || value.is_tuple()) {
    std::vector<Value> out;
    out.reserve(value.size());
    for (const Value& item : value.items()) out.push_back(this->value(item));
    return value.is_list() ? Value::list(std::move(out)) : Value::tuple(std::move(out));
  }
  if (value.is_dict()) {
    Value out = Value::dict();
    for (const auto& [k, v] : value.as_dict()) out.set(this->value(k), this->value(v));
    return out;
  }
  return value;
}

}  // namespace zelmar::mcp_servers
