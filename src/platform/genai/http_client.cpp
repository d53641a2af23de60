/*
 * Checks the configured base addresses, carries one HTTP exchange per call under time and size
 * limits, and turns provider failures into ProviderError texts. An address is parsed first, with
 * ValueError when it cannot be used, and becomes the base of an HttpRequest. send_request then
 * performs the exchange, unpacks the body and returns it only for a 2xx status; parse_json_reply
 * makes JSON of it. The body returned by send_request may still hold the key: blanking happens in
 * parse_json_reply and where a body is quoted in an error. Calls share no changing state, and the
 * only extra thread is the one that watches a call's deadline.
 */
#include "platform/genai/http_client.hpp"

#include <httplib.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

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
  // The empty text is not a number: this refuses "host:" with nothing after the colon, and makes
  // an absent Content-Length skip the size test in send_request.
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
    // The brackets stay part of the host: "[::1]:8080" gives "[::1]" and "8080". is_loopback_host
    // compares with the brackets, and the origin needs them to tell the address from the port.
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
  // Split at the first colon, so an IPv6 address without brackets fails: what follows its first
  // colon is not all digits.
  std::size_t colon = authority.find(':');
  host = authority.substr(0, colon);
  port = colon == std::string::npos ? "" : authority.substr(colon + 1);
  if (host.empty()) return false;
  if (colon != std::string::npos && !all_digits(port)) return false;
  // The host goes into the origin as it is, so blanks, control characters and other punctuation
  // are refused here.
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

// What split_url guarantees: the scheme is lower-case "http" or "https", the host keeps its letter
// case and any brackets, the port is empty or 1 to 65535, and the path is empty or starts with '/'
// and does not end with one.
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
  // The authority ends at the first of these characters, so an '@' later in the path is not taken
  // for credentials. Without any of them the whole text is the authority and the path is empty.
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
    // The length test counts leading zeros: "00080" passes as 80, "000080" is refused. strtol
    // clamps instead of throwing, so a very long number is simply out of range.
    long port = std::strtol(parts.port.c_str(), nullptr, 10);
    if (parts.port.size() > 5 || port < 1 || port > 65535) {
      throw ValueError(variable + " does not name a valid host and port");
    }
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Trailing slashes are gone by now, so that a request path starting with '/' can be appended
  // without doubling the slash.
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
    // Also drops blanks at the start, when nothing has been put out yet.
    if (put == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(put);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > limit) {
    // A byte of the form 10xxxxxx at the cut lies inside a UTF-8 character, so the cut moves back
    // to that character's first byte. With a limit of 300 and a three-byte character at 299 to
    // 301, the cut becomes 299. The dots come on top of the limit.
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
  // Parsed without exceptions: an error body may be HTML or plain text from a proxy, and then the
  // body itself is quoted.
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
  // The key is blanked before the text is shortened; the other way round, a key split by the cut
  // would no longer match and its first part would stay visible.
  return one_line(blank_out(message, secret), 300);
}

std::string transport_failure(httplib::Error error, const HttpRequest& request,
                              const HttpTimeouts& timeouts) {
  auto seconds = [](double s) {
    // to_string writes six decimals: 30 becomes "30.000000", then "30." and finally "30 s", while
    // 2.5 becomes "2.5 s". The decimal point stops the trimming, so zeros of the whole part
    // survive.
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
      // The time limit holds for each wait and for the whole call alike.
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
  // Written as a negation so that NaN is caught along with zero and negative values; all of them
  // become one second. A limit of 2.5 is set as 2 seconds and 500000 microseconds.
  if (!(seconds > 0)) seconds = 1;
  double whole = std::floor(seconds);
  set(static_cast<time_t>(whole), static_cast<time_t>((seconds - whole) * 1e6));
}

// Expects a status outside 200 to 299 and a body that is already unpacked. Redirects are not
// followed, so a 3xx status ends in the last case, "request refused", like the remaining 4xx ones.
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
    // Retry-After may hold a date instead of seconds; only a plain number is quoted, as in ";
    // retry after 30 s". A value cut at 40 bytes ends in dots and is dropped too.
    std::string retry = one_line(response.get_header_value("Retry-After"), 40);
    std::string after = all_digits(retry) ? "; retry after " + retry + " s" : "";
    throw ProviderError(head + "rate limit or quota exceeded" + place + tail + after, status);
  }
  if (status >= 500) {
    throw ProviderError(head + "the provider failed" + place + tail, status);
  }
  throw ProviderError(head + "request refused" + place + tail, status);
}

// "localhost", 127.0.0.0/8 and [::1]: names that never leave this machine.
bool is_loopback_host(const std::string& host) {
  std::string name = host;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "localhost" || name == "[::1]") return true;
  int a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  // Exactly four conversions are wanted: in "127.0.0.1.example" the final %c also matches, giving
  // five, so that name is not local. The last test refuses signs and blanks, which %d would
  // accept. Short forms such as "127.1" count as another machine.
  return std::sscanf(name.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) == 4 && a == 127 &&
         b >= 0 && b <= 255 && c >= 0 && c <= 255 && d >= 0 && d <= 255 &&
         name.find_first_not_of("0123456789.") == std::string::npos;
}

std::string mib(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The body of a reply sent with Content-Encoding gzip or deflate, unpacked, at most `limit` bytes.
// False when it is not valid or unpacks to more.
bool inflate_body(const std::string& packed, std::size_t limit, std::string& out, bool& too_large) {
  // Zeroed because inflateInit2 reads the allocator and input fields, where null selects zlib's
  // own allocator.
  z_stream zs{};
  // 15 + 32: a zlib or a gzip header, whichever the data has.
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
  // zlib takes a non-const pointer but does not write to its input.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  char buf[65536];
  int rc = Z_OK;
  // Each pass unpacks at most one buffer, so `out` can exceed the limit by no more than 65536
  // bytes before the loop stops, however strongly the body is compressed.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - zs.avail_out);
    if (out.size() > limit) {
      too_large = true;
      break;
    }
    // A full output buffer means zlib may hold more output even with no input left, so only a
    // partly filled one proves that the data ran out.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // input ends early
  }
  inflateEnd(&zs);
  // Only a stream that reached its own end counts, so a truncated body fails. `too_large` is set
  // here but never cleared; the caller must pass it in as false.
  return rc == Z_STREAM_END && !too_large;
}

// Ends a call that has not finished by its deadline: stop() shuts the client's socket down, so
// that a reply trickled a byte at a time cannot hold the call past its time limit.
class CallDeadline {
 public:
  CallDeadline(httplib::Client& client, std::chrono::steady_clock::time_point deadline)
      : thread_([this, &client, deadline] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers spurious wake-ups and a call that finished before this thread
          // began to wait. True means the call ended in time.
          if (!done_cv_.wait_until(lock, deadline, [this] { return done_; })) {
            // The mutex is held from here until stop() returns, so passed() and the destructor
            // wait for the shutdown to finish.
            passed_ = true;
            client.stop();
          }
        }) {}
  // The lock must be released before join(), because the thread needs the mutex to see `done_` and
  // leave. Joining here ensures that the thread no longer uses `client`, which has to outlive this
  // object.
  ~CallDeadline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;
  // Read after the call has returned.
  bool passed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool passed_ = false;
  // Declared last on purpose: the thread starts during construction and uses the members above,
  // which must already exist.
  std::thread thread_;
};

// Replaces the secret in every string (and key) of `value`.
void blank_out_json(nlohmann::json& value, const std::string& secret) {
  if (value.is_string()) {
    value = blank_out(value.get<std::string>(), secret);
  } else if (value.is_array()) {
    for (nlohmann::json& item : value) blank_out_json(item, secret);
  } else if (value.is_object()) {
    // Keys cannot be changed in place, so the object is rebuilt. If two keys become equal after
    // blanking, the one visited later replaces the earlier.
    nlohmann::json clean = nlohmann::json::object();
    for (auto& [key, item] : value.items()) {
      blank_out_json(item, secret);
      clean[blank_out(key, secret)] = std::move(item);
    }
    value = std::move(clean);
  }
}

}  // namespace

BaseUrl parse_base_url(const std::string& url, const std::string& variable) {
  UrlParts parts = split_url(url, variable, false);
  if (parts.scheme == "http" && !is_loopback_host(parts.host)) {
    throw ValueError(variable +
                     " is a plain http:// address of another machine; the API key would cross "
                     "the network unencrypted: use https:// (plain http:// is for this machine "
                     "only)");
  }
  std::string origin = parts.scheme + "://" + parts.host;
  if (!parts.port.empty()) origin += ":" + parts.port;
  return {origin, parts.path};
}

BaseUrl parse_ollama_host(const std::string& value) {
  std::string text = trim(value);
  // Must be read from the text itself, since split_url fills in "http" when the scheme is missing
  // and the two cases would look alike afterwards.
  bool has_scheme = text.find("://") != std::string::npos;
  UrlParts parts = split_url(text, "OLLAMA_HOST", true);
  std::string port = parts.port;
  if (port.empty()) port = !has_scheme ? "11434" : (parts.scheme == "https" ? "443" : "80");
  return {parts.scheme + "://" + parts.host + ":" + port, parts.path};
}

std::string request_place(const HttpRequest& request) {
  // The query is left out, because this text goes into the log and into error messages.
  std::string path = request.path.substr(0, request.path.find('?'));
  return request.method + " " + request.base.text() + path;
}

std::string blank_out(std::string text, const std::string& secret) {
  // The empty secret has to be turned away: it would match at each position and advance by
  // nothing, so the loop below would never end.
  if (secret.empty() || text.size() < secret.size()) return text;
  static const std::string mark = "[redacted]";
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Scans from left to right and jumps over a whole match, ignoring letter case: with the secret
    // "abc", "xABCy" becomes "x[redacted]y".
    bool hit = i + secret.size() <= text.size();
    for (std::size_t k = 0; hit && k < secret.size(); ++k)
      hit = fold(text[i + k]) == fold(secret[k]);
    if (hit) {
      out += mark;
      i += secret.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string url_component(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Works byte by byte, so a character of several UTF-8 bytes gives several escapes, and "a/b"
    // becomes "a%2Fb". The unsigned value keeps bytes above 0x7F from giving a negative table
    // index.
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
  // The body is unpacked here, under a size cap of its own, not by the client without one.
  client.set_decompress(false);

  httplib::Request req;
  req.method = request.method;
  req.path = request.base.path + request.path;
  // The header container is a multimap: emplace adds and does not replace, so a caller that passes
  // its own Accept header sends two.
  for (const auto& [name, value] : request.headers) req.headers.emplace(name, value);
  req.headers.emplace("Accept", "application/json");
  req.headers.emplace("Accept-Encoding", "gzip");
  if (request.method == "POST") {
    req.body = request.body;
    req.headers.emplace("Content-Type", "application/json");
  }
  std::string raw;
  bool too_large = false;
  req.response_handler = [&](const httplib::Response& head) {
    // Refuses an oversized reply before its body is read. Lengths of more than 12 digits are not
    // converted, which keeps stoull from throwing out_of_range.
    const std::string length = head.get_header_value("Content-Length");
    if (all_digits(length) && (length.size() > 12 || std::stoull(length) > MAX_REPLY_BYTES)) {
      too_large = true;
      return false;
    }
    return true;
  };
  // Counts the bytes that really arrive, since the length may be absent or wrong. The test
  // precedes the append, so `raw` never exceeds the cap; returning false makes the client abandon
  // the call.
  req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
    if (raw.size() + n > MAX_REPLY_BYTES) {
      too_large = true;
      return false;
    }
    raw.append(data, n);
    return true;
  };

  logging::Logger::get("zelmar.genai").debug(request_place(request));
  httplib::Response response;
  httplib::Error error = httplib::Error::Success;
  bool sent = false;
  bool deadline_passed = false;
  {
    // The same fallback as in set_timeout. The client's read timeout starts anew with each wait,
    // while this deadline covers the whole exchange, connecting included.
    const double seconds = request.read_timeout > 0 ? request.read_timeout : 1;
    CallDeadline deadline(client,
                          std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds)));
    sent = client.send(req, response, error);
    // Asked while the watcher still exists; its destructor at the end of this block then joins the
    // thread, before the response is used.
    deadline_passed = deadline.passed();
  }
  const std::string head = request.provider + ": cannot reach " + request_place(request) + ": ";
  // Tested first: a call abandoned by the handlers above also counts as not sent and would
  // otherwise be reported as a general failure.
  if (too_large) {
    throw ProviderError(head + "the reply is larger than " + mib(MAX_REPLY_BYTES));
  }
  // The deadline shuts the socket, which the client reports as a failed read: the same words.
  if (deadline_passed) error = httplib::Error::Read;
  if (!sent || deadline_passed)
    throw ProviderError(head + transport_failure(error, request, timeouts));

  // The client was told not to unpack, so `raw` is still in the encoding named here. This step
  // comes before the status test so that compressed error bodies can be quoted as well.
  std::string encoding = response.get_header_value("Content-Encoding");
  for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!encoding.empty() && encoding != "identity") {
    if (encoding != "gzip" && encoding != "deflate") {
      throw_malformed(request, "the reply is in the encoding '" + one_line(encoding, 40) +
                                   "', which was not asked for");
    }
    std::string unpacked;
    bool unpacked_too_large = false;
    if (!inflate_body(raw, MAX_UNPACKED_REPLY_BYTES, unpacked, unpacked_too_large)) {
      if (unpacked_too_large) {
        throw ProviderError(head + "the reply unpacks to more than " +
                            mib(MAX_UNPACKED_REPLY_BYTES));
      }
      throw_malformed(request, "the " + encoding + " body cannot be unpacked");
    }
    raw = std::move(unpacked);
  }
  // The content receiver took the bytes, so the body is put into the response here, where
  // throw_status looks for it.
  response.body = std::move(raw);
  if (response.status < 200 || response.status >= 300) throw_status(request, response);
  // A member is not moved implicitly on return; without std::move the whole body would be copied.
  return std::move(response.body);
}

nlohmann::json parse_json_reply(const HttpRequest& request, const std::string& body) {
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    // Blanked first and shortened second, for the same reason as in provider_message.
    std::string start = one_line(blank_out(body, request.secret), 60);
    throw_malformed(request, start.empty() ? "the body is empty, not JSON"
                                           : "not JSON (it begins \"" + start + "\")");
  }
  // Whatever of the reply is shown or written later (answers, model names, reasons) comes from
  // here, so the key is blanked out of all of it at once.
  if (!request.secret.empty()) blank_out_json(parsed, request.secret);
  return parsed;
}

// The error keeps status 0 although the server did answer; in this code only throw_status passes
// an HTTP status on.
void throw_malformed(const HttpRequest& request, const std::string& what) {
  throw ProviderError(request.provider + ": malformed reply from " + request_place(request) + ": " +
                      what);
}

}  // namespace zelmar::platform::genai
