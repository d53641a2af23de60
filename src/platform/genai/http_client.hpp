// One HTTP(S) request to a provider, with time limits, and the translation of every way it can go
// wrong (no connection, a time-out, an error status, a body that is not JSON) into a ProviderError
// whose text says what happened and where, without the credentials.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/genai/genai.hpp"

namespace zelmar::platform::genai {

// A provider's base address: "scheme://host[:port]" for the client and the path prefix ("/v1",
// or empty) that every request path is appended to.
struct BaseUrl {
  std::string origin;
  std::string path;
  std::string text() const { return origin + path; }
};

// Largest reply body taken off the network, and largest after unpacking a gzip or deflate body.
inline constexpr std::size_t MAX_REPLY_BYTES = 16u << 20;
inline constexpr std::size_t MAX_UNPACKED_REPLY_BYTES = 32u << 20;

// "http[s]://host[:port][/path]" with the trailing slashes dropped. ValueError naming `variable`
// for anything else; the value itself is not quoted (it may hold credentials), and an address that
// carries "user:password@" is refused for that reason. Plain http:// is taken only for this
// machine (localhost, 127.0.0.0/8, [::1]): the address is a keyed provider's, and the key must not
// cross a network unencrypted.
BaseUrl parse_base_url(const std::string& url, const std::string& variable);

// OLLAMA_HOST in the forms Ollama accepts: "host", "host:port", "scheme://host[:port][/path]";
// without a scheme the port defaults to 11434, with one to the scheme's port.
BaseUrl parse_ollama_host(const std::string& value);

struct HttpRequest {
  // Provider id, the first word of every error text.
  std::string provider;
  BaseUrl base;
  // "GET" or "POST" (a JSON body).
  std::string method;
  // Appended to base.path; may carry a query.
  std::string path;
  // Sent as they are; may hold the secret.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The longest wait for any part of the reply, and the time limit of the whole call.
  double read_timeout = 30;
  // The credential, blanked out of every provider text that an error quotes.
  std::string secret;
  // The variable that holds the credential, named when the provider refuses it.
  std::string secret_variable;
};

// The body of a 2xx reply (unpacked when it came gzip or deflate). ProviderError for everything
// else, a reply larger than MAX_REPLY_BYTES (MAX_UNPACKED_REPLY_BYTES unpacked) and a call that
// has not finished within its read_timeout included.
std::string send_request(const HttpRequest& request, const HttpTimeouts& timeouts);

// The body parsed as JSON, with the secret blanked out of every string in it; ProviderError
// ("malformed reply ...") when it is not JSON.
nlohmann::json parse_json_reply(const HttpRequest& request, const std::string& body);

// ProviderError "<provider>: malformed reply from <where>: <what>".
[[noreturn]] void throw_malformed(const HttpRequest& request, const std::string& what);

// "GET http://host:port/v1/models": where a request went, without its query.
std::string request_place(const HttpRequest& request);

// `text` with every occurrence of `secret`, in any mix of upper and lower case, replaced by
// "[redacted]".
std::string blank_out(std::string text, const std::string& secret);

// Percent-encodes everything but the unreserved characters, for a value placed in a URL path or
// query.
std::string url_component(const std::string& text);

}  // namespace zelmar::platform::genai
