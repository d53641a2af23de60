#include "platform/genai/http_client.hpp"

#include <httplib.h>

#include <cctype>
#include <cmath>
#include <memory>

#include "shared_types/logger.hpp"

namespace zelmar::platform::genai {

namespace {

std::string trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Splits "host[:port]" or "[v6]:port"; the port is empty when absent. False when malformed.
bool split_host_port(const std::string& authority, std::string& host, std::string& port) {
  if (authority.empty()) return false;
  if (authority[0] == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
    std::string rest = authority.substr(close + 1);
    if (rest.empty()) {
      port.clear();
      return true;
    }
    if (rest[0] != ':') return false;
    port = rest.substr(1);
    return all_digits(port);
  }
  std::size_t colon = authority.find(':');
  host = authority.substr(0, colon);
  port = colon == std::string::npos ? "" : authority.substr(colon + 1);
  if (host.empty()) return false;
  if (colon != std::string::npos && !all_digits(port)) return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
  std::string path;
};

UrlParts split_url(const std::string& url, const std::string& variable, bool scheme_optional) {
  std::string text = trim(url);
  UrlParts parts;
  std::size_t sep = text.find("://");
  if (sep == std::string::npos) {
    if (!scheme_optional) {
      throw ValueError(variable + " is not an http:// or https:// address");
    }
    parts.scheme = "http";
  } else {
    std::string scheme = text.substr(0, sep);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") {
      throw ValueError(variable + " is not an http:// or https:// address");
    }
    parts.scheme = scheme;
    text = text.substr(sep + 3);
  }
  std::size_t path_start = text.find_first_of("/?#");
  std::string authority = text.substr(0, path_start);
  std::string rest = path_start == std::string::npos ? "" : text.substr(path_start);
  if (authority.find('@') != std::string::npos) {
    throw ValueError(variable +
                     " must not carry credentials (user:password@); the key has its own variable");
  }
  if (rest.find_first_of("?#") != std::string::npos) {
    throw ValueError(variable + " must not carry a query or a fragment");
  }
  if (!split_host_port(authority, parts.host, parts.port)) {
    throw ValueError(variable + " does not name a valid host and port");
  }
  if (!parts.port.empty()) {
    long port = std::strtol(parts.port.c_str(), nullptr, 10);
    if (parts.port.size() > 5 || port < 1 || port > 65535) {
      throw ValueError(variable + " does not name a valid host and port");
    }
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  parts.path = rest;
  return parts;
}

// Control characters become blanks, runs of blanks one, and the text is cut to `limit` bytes on a
// character boundary: a provider's text quoted inside a one-line error.
std::string one_line(const std::string& text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit + 8));
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    char put = (u < 0x20 || u == 0x7f) ? ' ' : c;
    if (put == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(put);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > limit) {
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out = out.substr(0, cut) + "...";
  }
  return out;
}

// The provider's own explanation in an error body: {"error": "..."} (Ollama), {"error":
// {"message": "..."}} (OpenAI, Gemini), {"message": "..."}, else the body itself.
std::string provider_message(const std::string& body, const std::string& secret) {
  std::string message;
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    auto err = parsed.find("error");
    if (err != parsed.end() && err->is_string()) {
      message = err->get<std::string>();
    } else if (err != parsed.end() && err->is_object() && err->contains("message") &&
               (*err)["message"].is_string()) {
      message = (*err)["message"].get<std::string>();
    } else if (parsed.contains("message") && parsed["message"].is_string()) {
      message = parsed["message"].get<std::string>();
    }
  }
  if (message.empty()) message = body;
  return one_line(blank_out(message, secret), 300);
}

std::string transport_failure(httplib::Error error, const HttpRequest& request,
                              const HttpTimeouts& timeouts) {
  auto seconds = [](double s) {
    std::string text = std::to_string(s);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + " s";
  };
  switch (error) {
    case httplib::Error::Connection:
      return "no connection";
    case httplib::Error::ConnectionTimeout:
      return "no connection within " + seconds(timeouts.connect);
    case httplib::Error::Read:
      return "no complete reply (the connection was closed or the time limit of " +
             seconds(request.read_timeout) + " passed)";
    case httplib::Error::Write:
      return "the request could not be sent (time limit " + seconds(timeouts.write) + ")";
    case httplib::Error::SSLConnection:
      return "the TLS handshake failed";
    case httplib::Error::SSLServerVerification:
      return "the server's TLS certificate could not be verified";
    case httplib::Error::SSLLoadingCerts:
      return "the system's CA certificates could not be loaded";
    default:
      return "the request failed (" + httplib::to_string(error) + ")";
  }
}

void set_timeout(double seconds, const std::function<void(time_t, time_t)>& set) {
  if (!(seconds > 0)) seconds = 1;
  double whole = std::floor(seconds);
  set(static_cast<time_t>(whole), static_cast<time_t>((seconds - whole) * 1e6));
}

[[noreturn]] void throw_status(const HttpRequest& request, const httplib::Response& response) {
  int status = response.status;
  std::string place = " (HTTP " + std::to_string(status) + " from " + request_place(request) + ")";
  std::string quoted = provider_message(response.body, request.secret);
  std::string tail = quoted.empty() ? "" : ": " + quoted;
  std::string head = request.provider + ": ";
  if (status == 401) {
    // The provider's text for a refused key may echo part of it; it is never quoted.
    if (request.secret_variable.empty())
      throw ProviderError(head + "access denied" + place, status);
    throw ProviderError(
        head + "the API key was refused" + place + "; check " + request.secret_variable, status);
  }
  if (status == 403) {
    throw ProviderError(head + "access denied" + place + tail, status);
  }
  if (status == 429) {
    std::string retry = one_line(response.get_header_value("Retry-After"), 40);
    std::string after = all_digits(retry) ? "; retry after " + retry + " s" : "";
    throw ProviderError(head + "rate limit or quota exceeded" + place + tail + after, status);
  }
  if (status >= 500) {
    throw ProviderError(head + "the provider failed" + place + tail, status);
  }
  throw ProviderError(head + "request refused" + place + tail, status);
}

}  // namespace

BaseUrl parse_base_url(const std::string& url, const std::string& variable) {
  UrlParts parts = split_url(url, variable, false);
  std::string origin = parts.scheme + "://" + parts.host;
  if (!parts.port.empty()) origin += ":" + parts.port;
  return {origin, parts.path};
}

BaseUrl parse_ollama_host(const std::string& value) {
  std::string text = trim(value);
  bool has_scheme = text.find("://") != std::string::npos;
  UrlParts parts = split_url(text, "OLLAMA_HOST", true);
  std::string port = parts.port;
  if (port.empty()) port = !has_scheme ? "11434" : (parts.scheme == "https" ? "443" : "80");
  return {parts.scheme + "://" + parts.host + ":" + port, parts.path};
}

std::string request_place(const HttpRequest& request) {
  std::string path = request.path.substr(0, request.path.find('?'));
  return request.method + " " + request.base.text() + path;
}

std::string blank_out(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  static const std::string mark = "[redacted]";
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + mark.size())) {
    text.replace(at, secret.size(), mark);
  }
  return text;
}

std::string url_component(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[u >> 4]);
      out.push_back(hex[u & 15]);
    }
  }
  return out;
}

std::string send_request(const HttpRequest& request, const HttpTimeouts& timeouts) {
  httplib::Client client(request.base.origin);
  if (!client.is_valid()) {
    throw ProviderError(request.provider + ": cannot use the address " + request.base.text());
  }
  set_timeout(timeouts.connect, [&](time_t s, time_t us) { client.set_connection_timeout(s, us); });
  set_timeout(request.read_timeout, [&](time_t s, time_t us) { client.set_read_timeout(s, us); });
  set_timeout(timeouts.write, [&](time_t s, time_t us) { client.set_write_timeout(s, us); });
  // A redirect would carry the key to another place; it is reported as a refusal instead.
  client.set_follow_location(false);

  httplib::Headers headers;
  for (const auto& [name, value] : request.headers) headers.emplace(name, value);
  headers.emplace("Accept", "application/json");

  std::string full_path = request.base.path + request.path;
  logging::Logger::get("zelmar.genai").debug(request_place(request));
  httplib::Result result = request.method == "POST"
                               ? client.Post(full_path, headers, request.body, "application/json")
                               : client.Get(full_path, headers);
  if (!result) {
    throw ProviderError(request.provider + ": cannot reach " + request_place(request) + ": " +
                        transport_failure(result.error(), request, timeouts));
  }
  const httplib::Response& response = result.value();
  if (response.status < 200 || response.status >= 300) throw_status(request, response);
  return response.body;
}

nlohmann::json parse_json_reply(const HttpRequest& request, const std::string& body) {
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    std::string start = one_line(blank_out(body, request.secret), 60);
    throw_malformed(request, start.empty() ? "the body is empty, not JSON"
                                           : "not JSON (it begins \"" + start + "\")");
  }
  return parsed;
}

void throw_malformed(const HttpRequest& request, const std::string& what) {
  throw ProviderError(request.provider + ": malformed reply from " + request_place(request) + ": " +
                      what);
}

}  // namespace zelmar::platform::genai
