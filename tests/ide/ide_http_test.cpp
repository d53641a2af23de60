// The IDE's HTTP endpoints, driven over a real socket with a fake back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>

#include "ide_test_support.hpp"
#include "page_assets.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::ide::testing {
namespace {

using nlohmann::json;

// Each test gets its own scratch folder, fake back end and running server. A test lays out files
// on disk, sends requests through the helpers, then checks three things: the reply, the calls the
// fake recorded and the state of the folder.
class IdeHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The served folder sits one level below the scratch folder, so a test can put files beside it
    // that are outside the workspace but still belong to the test.
    root_ = scratch_.fs_path() / "work";
    fs::create_directories(root_);
    server_ = std::make_unique<RunningServer>(root_, fake_.backend());
  }

  httplib::Result get(const std::string& path) {
    return server_->client().Get(path, server_->auth());
  }
  httplib::Result post(const std::string& path, const json& body) {
    return server_->client().Post(path, server_->auth(), body.dump(), "application/json");
  }
  // The name is URL-encoded so that slashes, dots, spaces and an empty name reach the server as
  // one parameter value.
  httplib::Result open(const std::string& rel) { return get("/api/file?path=" + url_encode(rel)); }
  httplib::Result save(const std::string& rel, const std::string& text) {
    return post("/api/file", json{{"path", rel}, {"text", text}});
  }

  ScratchDir scratch_;
  fs::path root_;
  FakeBackend fake_;
  // Declared last so that it is destroyed first: the server goes while the fake back end and the
  // folder it was given still exist.
  std::unique_ptr<RunningServer> server_;
};

// --- access token ---------------------------------------------------------------------------

struct Endpoint {
  const char* method;
  const char* path;
};

// The last entry is no real route. It must answer 403 like the others, not 404, so the token is
// checked before the path is looked up.
const Endpoint kEndpoints[] = {
    {"GET", "/"},
    {"GET", "/app.js"},
    {"GET", "/app.css"},
    {"GET", "/api/files"},
    {"GET", "/api/file?path=a.mod"},
    {"POST", "/api/file"},
    {"POST", "/api/solve"},
    {"POST", "/api/export"},
    {"POST", "/api/quit"},
    {"GET", "/no/such/page"},
};

TEST_F(IdeHttp, EveryEndpointRefusesAMissingOrWrongToken) {
  // The file exists and holds "dvar", so a reply that leaked its text despite the 403 would be
  // caught by the search in the loop.
  write_file(root_ / "a.mod", "dvar float x;");
  const std::string good = server_->token();
  std::string flipped = good;
  // Changes the last character whatever it was: '0' becomes '1' and anything else becomes '0'. The
  // result has the right length and differs in one place, which a comparison of a prefix would
  // miss.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  std::string upper = good;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values. The
  // copy differs from the token where that has lower-case letters, so it tests that case counts.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // (how the token travels, the token): header, query, or none at all.
  const std::vector<std::pair<std::string, std::string>> attempts = {
      {"none", ""},           {"header", ""},
      {"header", flipped},    {"header", good.substr(0, 63)},
      {"header", good + "0"}, {"query", flipped},
      {"query", upper},       {"query", ""},
  };
  // One body suits every POST endpoint: path and text for a save, model for a solve or an export.
  // A request that got past the token check would therefore do something visible, which the checks
  // after the loop look for.
  const std::string body = json{{"path", "x.mod"}, {"text", "t"}, {"model", "m"}}.dump();
  for (const Endpoint& ep : kEndpoints) {
    for (const auto& [how, token] : attempts) {
      std::string trace = ep.method;
      trace.append(" ").append(ep.path).append(" token by ").append(how);
      trace.append(" '").append(token).append("'");
      SCOPED_TRACE(trace);
      httplib::Headers headers;
      std::string path = ep.path;
      if (how == "header") headers.emplace(TOKEN_HEADER, token);
      // A path that already has a query, such as /api/file?path=a.mod, takes "&token=", the others
      // "?token=". A second '?' would become part of the path parameter's value.
      if (how == "query")
        path.append(path.find('?') == std::string::npos ? "?" : "&").append("token=").append(token);
      auto client = server_->client();
      httplib::Result r = std::string(ep.method) == "GET"
                              ? client.Get(path, headers)
                              : client.Post(path, headers, body, "application/json");
      // A false result means that no HTTP reply came, and reading its status would then
      // dereference nothing. The tests assert this before they look at a reply.
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403);
      EXPECT_EQ(r->body.find("dvar"), std::string::npos);
    }
  }
  // A 403 alone would not show that the work was left undone, so the side effects are checked too:
  // no solve, no export, no saved file, no quit.
  EXPECT_TRUE(fake_.solves().empty());
  EXPECT_TRUE(fake_.exports().empty());
  EXPECT_FALSE(fs::exists(root_ / "x.mod"));
  EXPECT_FALSE(server_->server().quit_requested());
  // Still serving, and the right token works both ways.
  auto r = get("/api/files");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // This request carries no header, so the token in the query must be enough by itself.
  r = server_->client().Get("/api/files?token=" + good);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// --- the page -------------------------------------------------------------------------------

TEST_F(IdeHttp, PageCarriesTheTokenAndAStrictPolicy) {
  auto r = get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy"), CONTENT_SECURITY_POLICY);
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer");
  // The placeholder must be gone from the served page. The token takes its place in an attribute,
  // and in the script's address, because a browser cannot add a custom header when it loads a
  // script tag.
  EXPECT_EQ(r->body.find("{{TOKEN}}"), std::string::npos);
  EXPECT_NE(r->body.find("content=\"" + server_->token() + "\""), std::string::npos);
  EXPECT_NE(r->body.find("/app.js?token=" + server_->token()), std::string::npos);

  const std::vector<std::pair<std::string, std::string>> assets = {
      {"/app.js", "text/javascript; charset=utf-8"}, {"/app.css", "text/css; charset=utf-8"}};
  for (const auto& [path, type] : assets) {
    auto a = get(path);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200) << path;
    EXPECT_EQ(a->get_header_value("Content-Type"), type) << path;
    // The size bound catches an asset that is served with the right type but is empty or cut
    // short.
    EXPECT_GT(a->body.size(), 1000u) << path;
  }
  // Nothing in the page names another host: it can only reach this server.
  for (const PageAsset& asset : page_assets())
    EXPECT_EQ(asset.body.find("://"), std::string::npos) << asset.path;
}

// --- listing, opening, saving ---------------------------------------------------------------

TEST_F(IdeHttp, ListsModelAndDataFilesInsideOnly) {
  write_file(root_ / "b.mod", "");
  write_file(root_ / "a.dat", "");
  write_file(root_ / "sub" / "c.mod", "");
  write_file(root_ / "notes.txt", "");
  write_file(root_ / ".hidden" / "d.mod", "");
  write_file(scratch_.fs_path() / "outside.mod", "");
  fs::create_symlink(scratch_.fs_path() / "outside.mod", root_ / "link_out.mod");
  fs::create_symlink(root_ / "b.mod", root_ / "link_in.mod");
  // This link leads to the parent of the served folder, so a listing that followed it would leave
  // the workspace and also come round to the same link again.
  fs::create_directory_symlink(scratch_.path(), root_ / "up");
  auto r = get("/api/files");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  json j = body_json(r);
  EXPECT_EQ(j["root"], root_.string());
  // The list is sorted and uses paths relative to the root. A link is listed under its own name if
  // its target is inside. The text file, the hidden folder's file and whatever lies behind the two
  // outward links are absent.
  EXPECT_EQ(j["files"], json({"a.dat", "b.mod", "link_in.mod", "sub/c.mod"}));
}

TEST_F(IdeHttp, OpensFilesInsideTheFolder) {
  // Multi-byte characters, both kinds of line end and a tab are mixed so that any conversion on
  // the way to the editor shows up as a difference.
  const std::string text = "// Gewicht ≤ 5\nint n = ...;\r\n\ttabbed\n";
  write_file(root_ / "m.mod", text);
  write_file(root_ / "sub" / "d.dat", "n = 3;\n");
  fs::create_symlink(root_ / "m.mod", root_ / "alias.mod");
  const std::vector<std::pair<std::string, std::string>> cases = {{"m.mod", text},
                                                                  {"./m.mod", text},
                                                                  {"sub/d.dat", "n = 3;\n"},
                                                                  {"sub//d.dat", "n = 3;\n"},
                                                                  {"alias.mod", text}};
  for (const auto& [rel, want] : cases) {
    auto r = open(rel);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << rel << ": " << r->body;
    json j = body_json(r);
    EXPECT_EQ(j["text"], want) << rel;
    // The reply repeats the name as it was asked for, so "./m.mod" stays "./m.mod" and a link
    // keeps its own name instead of its target's.
    EXPECT_EQ(j["path"], rel);
  }
}

TEST_F(IdeHttp, RefusesToOpenAnythingOutsideOrNotAModelFile) {
  write_file(scratch_.fs_path() / "secret.mod", "SECRET");
  write_file(root_ / "notes.txt", "SECRET");
  // The byte 0xff cannot occur in UTF-8, so this file has an allowed extension but content that
  // cannot be sent as JSON text.
  write_file(root_ / "bad.dat", std::string("\xff\xfe", 2));
  fs::create_directories(root_ / "dir.mod");
  fs::create_symlink(scratch_.fs_path() / "secret.mod", root_ / "link.mod");
  fs::create_directory_symlink(scratch_.path(), root_ / "up");
  fs::create_symlink(root_ / "notes.txt", root_ / "notes.mod");
  // A plain open of a FIFO for reading blocks until a writer comes. None does here, so the server
  // has to turn it down without waiting on it.
  ASSERT_EQ(::mkfifo((root_ / "pipe.dat").c_str(), 0600), 0);
  // The status tells the reason: 403 for a place outside, 400 for the wrong kind of file, 415 for
  // the encoding, 404 for a missing file. Place goes before kind and existence: /etc/passwd gives
  // 403 though it has no model extension, and so does "sub/../../secret.mod" though there is no
  // "sub" here.
  const std::vector<std::pair<std::string, int>> cases = {
      {"../secret.mod", 403},
      {"sub/../../secret.mod", 403},
      {"..", 403},
      {(scratch_.fs_path() / "secret.mod").string(), 403},
      {"/etc/passwd", 403},
      {"link.mod", 403},       // a link that leads out
      {"up/secret.mod", 403},  // a folder link that leads out
      {"up/work/../secret.mod", 403},
      {"", 400},
      {"notes.txt", 400},  // not a model or data file
      {"notes.mod", 400},  // a link to one that is not
      {"dir.mod", 400},
      {"pipe.dat", 400},
      {"bad.dat", 415},  // not UTF-8
      {"missing.mod", 404},
  };
  for (const auto& [rel, status] : cases) {
    auto r = open(rel);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << "'" << rel << "': " << r->body;
    EXPECT_EQ(r->body.find("SECRET"), std::string::npos) << rel;
    json j = body_json(r);
    EXPECT_EQ(j["error"]["type"], "FileError") << rel;
    EXPECT_FALSE(j["error"]["message"].get<std::string>().empty()) << rel;
  }
  // A missing path parameter is the empty name.
  auto r = get("/api/file");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
}

// A file an editor saved in Latin-1 is refused with the place of its first such byte, as the
// compiler shows its faults; the file itself is left as it is.
TEST_F(IdeHttp, AFileThatIsNotUtf8IsRefusedAtItsByte) {
  const std::string latin = "dvar float+ x;\r\n// capacit\xe9\r\nmaximize x;\r\n";
  write_file(root_ / "latin.mod", latin);
  write_file(root_ / "latin.dat", "n = 1; // \xff");
  const std::pair<const char*, const char*> cases[] = {
      {"latin.mod",
       "Model error at latin.mod:2:11: the file is not UTF-8 (byte 0xe9 here): save it as UTF-8\n"
       "    // capacit?\n"
       "              ^"},
      {"latin.dat",
       "Data error at latin.dat:1:11: the file is not UTF-8 (byte 0xff here): save it as UTF-8\n"
       "    n = 1; // ?\n"
       "              ^"},
  };
  for (const auto& [rel, message] : cases) {
    SCOPED_TRACE(rel);
    auto r = open(rel);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 415) << r->body;
    json j = body_json(r);
    EXPECT_EQ(j["error"]["type"], "FileError");
    EXPECT_EQ(j["error"]["message"], message);
  }
  EXPECT_EQ(read_file(root_ / "latin.mod"), latin);
}

TEST_F(IdeHttp, SaveThenOpenGivesTheSameTextAndKeepsPermissions) {
  // Trailing blanks, an empty line, a CR LF and non-ASCII letters would reveal a save that tidies
  // or re-encodes the text.
  const std::string text = "int n = 3;\r\n// ünïcødé ∑\n\n\ttrailing   \n";
  auto r = save("new.mod", text);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(body_json(r), json({{"path", "new.mod"}, {"saved", true}}));
  EXPECT_EQ(read_file(root_ / "new.mod"), text);
  r = open("new.mod");
  ASSERT_TRUE(r);
  EXPECT_EQ(body_json(r)["text"], text);

  // Overwriting keeps the file's mode; no temporary sibling stays behind.
  fs::permissions(root_ / "new.mod", fs::perms(0640));
  // The new text is shorter than the old, so a write that did not cut the file would leave the old
  // tail behind it.
  ASSERT_EQ(save("new.mod", "short")->status, 200);
  EXPECT_EQ(read_file(root_ / "new.mod"), "short");
  EXPECT_EQ(fs::status(root_ / "new.mod").permissions() & fs::perms::all, fs::perms(0640));
  // Through a link inside the folder, the file it names is written and the link stays.
  write_file(root_ / "sub" / "target.dat", "old");
  // A save that replaced the link itself with a new file would leave target.dat old, so both the
  // link and its target are checked.
  fs::create_symlink(root_ / "sub" / "target.dat", root_ / "alias.dat");
  ASSERT_EQ(save("alias.dat", "new")->status, 200);
  EXPECT_TRUE(fs::is_symlink(root_ / "alias.dat"));
  EXPECT_EQ(read_file(root_ / "sub" / "target.dat"), "new");
  // An exported script may be saved too, and into a sub-folder.
  ASSERT_EQ(save("sub/model.py", "print(1)\n")->status, 200);
  EXPECT_EQ(read_file(root_ / "sub" / "model.py"), "print(1)\n");

  // All entries below the root are gathered, folders included, so a temporary file left by any of
  // the saves above would appear as an extra name. They are sorted because directory iteration has
  // no set order.
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root_))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"alias.dat", "model.py", "new.mod", "sub", "target.dat"}));
}

TEST_F(IdeHttp, RefusesToSaveOutsideTheFolder) {
  write_file(scratch_.fs_path() / "victim.mod", "UNTOUCHED");
  fs::create_symlink(scratch_.fs_path() / "victim.mod", root_ / "link.mod");
  // The target does not exist, but writing through the link would create it outside the folder.
  // The check for nowhere.mod below looks for that.
  fs::create_symlink(scratch_.fs_path() / "nowhere.mod", root_ / "dangling.mod");
  fs::create_directory_symlink(scratch_.path(), root_ / "up");
  fs::create_directories(root_ / "dir.mod");
  // A save does not create missing folders, hence 404 for "nosuchdir/new.mod". The name ".bashrc"
  // has no extension by the rules of fs::path, since its only dot is the first character, and
  // "sub/" names no file.
  const std::vector<std::pair<std::string, int>> cases = {
      {"../victim.mod", 403},
      {"../new.mod", 403},
      {(scratch_.fs_path() / "new.mod").string(), 403},
      {"link.mod", 403},      // through a link that leads out
      {"dangling.mod", 403},  // a dangling link could lead anywhere
      {"up/new.mod", 403},    // into a folder link that leads out
      {"nosuchdir/new.mod", 404},
      {"notes.txt", 400},
      {".bashrc", 400},
      {"dir.mod", 400},
      {"sub/", 400},
      {"", 400},
  };
  for (const auto& [rel, status] : cases) {
    auto r = save(rel, "OVERWRITTEN");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << "'" << rel << "': " << r->body;
    EXPECT_EQ(body_json(r)["error"]["type"], "FileError") << rel;
  }
  EXPECT_EQ(read_file(scratch_.fs_path() / "victim.mod"), "UNTOUCHED");
  EXPECT_FALSE(fs::exists(scratch_.fs_path() / "new.mod"));
  EXPECT_FALSE(fs::exists(scratch_.fs_path() / "nowhere.mod"));
  EXPECT_FALSE(fs::exists(root_ / "notes.txt"));

  // Bodies that are not a save request.
  for (const std::string bad : {"not json", "[1]", R"({"path": "a.mod"})", R"({"text": "t"})",
                                R"({"path": 3, "text": "t"})"}) {
    // Sent directly, because post() serializes a json value and so could not send a body that is
    // not JSON.
    auto r = server_->client().Post("/api/file", server_->auth(), bad, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_EQ(body_json(r)["error"]["type"], "BadRequest") << bad;
  }
  // The body that had a path but no text must not have created an empty file.
  EXPECT_FALSE(fs::exists(root_ / "a.mod"));
}

// --- solve and export -----------------------------------------------------------------------

TEST_F(IdeHttp, SolveHandsTheEditorTextsToTheRunnerInAPrivateFolder) {
  // The result mixes what JSON cannot hold directly: a tuple as a key, expected as the string "(1,
  // 'a')", and a tuple as a value, expected as the array [1, 2].
  fake_.result = Value::dict({
      {"status", "optimal"},
      {"objective_value", 7.0},
      {"solution", Value::dict({{"take[1]", 1.0}, {"take[2]", 1}, {Value::tuple({1, "a"}), 0.5}})},
      {"stats", Value::dict({{"iterations", 3}, {"bound", Value::tuple({1, 2})}})},
  });
  auto r = post("/api/solve",
                json{{"model", "dvar float x;\n"}, {"data", "n = 3;\n"}, {"solver", "highs"}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // The whole reply is compared, so an extra or missing member fails. The json library treats 1
  // and 1.0 as equal, so this does not tell integers from floats.
  EXPECT_EQ(body_json(r), json::parse(R"J({"result": {
      "status": "optimal", "objective_value": 7.0,
      "solution": {"take[1]": 1.0, "take[2]": 1, "(1, 'a')": 0.5},
      "stats": {"iterations": 3, "bound": [1, 2]}}})J"));

  auto calls = fake_.solves();
  ASSERT_EQ(calls.size(), 1u);
  // The page's name "highs" reaches the back end under the key "scipy".
  EXPECT_EQ(calls[0].solver, "scipy");
  EXPECT_EQ(calls[0].model_text, "dvar float x;\n");
  ASSERT_TRUE(calls[0].data_text);
  EXPECT_EQ(*calls[0].data_text, "n = 3;\n");
  // The fake took this mode during the call, as the folder is gone by the time of the checks
  // below. 0700 lets no other user read the texts.
  EXPECT_EQ(calls[0].folder_mode, 0700u);
  EXPECT_EQ(fs::path(calls[0].model_path).parent_path(),
            fs::path(*calls[0].data_path).parent_path());
  // The texts are not left behind, and nothing was written into the IDE's folder.
  EXPECT_FALSE(fs::exists(fs::path(calls[0].model_path).parent_path()));
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(IdeHttp, SolveMapsSolversAndTreatsABlankDataEditorAsNoData) {
  struct Case {
    json body;
    std::string backend_key;
    bool has_data;
  };
  // A missing solver means the same as "highs". Data that is absent, null, empty or made only of
  // white space means that there is no data.
  const std::vector<Case> cases = {
      {{{"model", "m"}, {"data", "d"}, {"solver", "highs"}}, "scipy", true},
      {{{"model", "m"}, {"data", "d"}, {"solver", "gurobi"}}, "gurobi", true},
      {{{"model", "m"}, {"data", "d"}}, "scipy", true},
      {{{"model", "m"}, {"data", nullptr}}, "scipy", false},
      {{{"model", "m"}, {"data", ""}}, "scipy", false},
      {{{"model", "m"}, {"data", " \n\t\r\n"}}, "scipy", false},
      {{{"model", "m"}}, "scipy", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = post("/api/solve", cases[i].body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << cases[i].body.dump();
    auto calls = fake_.solves();
    // The fake keeps its calls for the whole test, so after request i there are i + 1 of them and
    // the newest is at index i.
    ASSERT_EQ(calls.size(), i + 1);
    EXPECT_EQ(calls[i].solver, cases[i].backend_key) << cases[i].body.dump();
    // Without data there must be no data file at all, not an empty one, so the presence of the
    // path is tested.
    EXPECT_EQ(calls[i].data_path.has_value(), cases[i].has_data) << cases[i].body.dump();
  }
}

TEST_F(IdeHttp, SolveAndExportRefuseMalformedRequests) {
  // "scipy" is refused because it is the back end's key and not a name that a request may use. A
  // null solver is refused as well, unlike null data, which a solve accepts as no data.
  const std::vector<std::string> bodies = {"",
                                           "not json",
                                           "[]",
                                           R"({"data": "d"})",
                                           R"({"model": 1})",
                                           R"({"model": "m", "data": 2})",
                                           R"({"model": "m", "solver": "cplex"})",
                                           R"({"model": "m", "solver": "scipy"})",
                                           R"({"model": "m", "solver": null})"};
  for (const char* endpoint : {"/api/solve", "/api/export"}) {
    for (const std::string& body : bodies) {
      auto r = server_->client().Post(endpoint, server_->auth(), body, "application/json");
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400) << endpoint << " " << body;
      json j = body_json(r);
      EXPECT_EQ(j["error"]["type"], "BadRequest") << endpoint << " " << body;
    }
  }
  auto r = post("/api/solve", json{{"model", "m"}, {"solver", "cplex"}});
  EXPECT_EQ(body_json(r)["error"]["message"], "Unknown solver 'cplex'; choose highs or gurobi.");
  // Every malformed body must be turned down before the back end is called, so the fake has
  // recorded nothing.
  EXPECT_TRUE(fake_.solves().empty());
  EXPECT_TRUE(fake_.exports().empty());
}

TEST_F(IdeHttp, ModelErrorsComeBackWithTheirPlace) {
  struct Case {
    std::function<void()> fail;
    int status;
    json error;
  };
  // A SemanticError carries a source: "data" where the message starts with "Data error", otherwise
  // "model". Line and column appear only if the error has them. An unsupported construct also
  // gives 422 but no source, while any other exception becomes 500 with the plain type "Error".
  const std::vector<Case> cases = {
      {[] { throw SemanticError("Not found: name 'undeclared_bound'", 3, 19); },
       422,
       {{"type", "SemanticError"},
        {"message", "Not found: name 'undeclared_bound'"},
        {"line", 3},
        {"column", 19},
        {"source", "model"}}},
      {[] { throw SemanticError("Data error at line 2, column 10: expected ';'", 2, 10); },
       422,
       {{"type", "SemanticError"},
        {"message", "Data error at line 2, column 10: expected ';'"},
        {"line", 2},
        {"column", 10},
        {"source", "data"}}},
      {[] { throw SemanticError("Gurobi: bad declaration", 4); },
       422,
       {{"type", "SemanticError"},
        {"message", "Gurobi: bad declaration"},
        {"line", 4},
        {"source", "model"}}},
      {[] { throw SemanticError("no place"); },
       422,
       {{"type", "SemanticError"}, {"message", "no place"}, {"source", "model"}}},
      {[] { throw NotImplementedError("Unsupported thing"); },
       422,
       {{"type", "NotImplementedError"}, {"message", "Unsupported thing"}}},
      {[] { throw std::runtime_error("disk on fire"); },
       500,
       {{"type", "Error"}, {"message", "disk on fire"}}},
  };
  for (const Case& c : cases) {
    // Set between requests, when the previous answer has already come back, and then used for both
    // endpoints.
    fake_.fail = c.fail;
    for (const char* endpoint : {"/api/solve", "/api/export"}) {
      auto r = post(endpoint, json{{"model", "m"}, {"data", "d"}});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, c.status) << endpoint << " " << c.error.dump();
      // Comparing whole objects also shows that an unknown line or column is left out and not sent
      // as null or 0.
      EXPECT_EQ(body_json(r), json({{"error", c.error}})) << endpoint;
    }
  }
}

TEST_F(IdeHttp, ExportReturnsTheGeneratedScript) {
  fake_.code = "import numpy as np\nfrom scipy.optimize import linprog\n";
  auto r =
      post("/api/export", json{{"model", "dvar int x;"}, {"data", "n = 1;"}, {"solver", "gurobi"}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  // The script must come back unchanged, as the only member of the reply.
  EXPECT_EQ(body_json(r), json({{"code", fake_.code}}));
  auto calls = fake_.exports();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].model_text, "dvar int x;");
  EXPECT_EQ(calls[0].data_text, std::optional<std::string>("n = 1;"));
  EXPECT_EQ(calls[0].solver, "gurobi");
}

TEST_F(IdeHttp, NonFiniteNumbersAndBrokenTextStillMakeValidJson) {
  // JSON has no infinity or NaN, and the json library by default writes them as null and throws on
  // text that is not UTF-8. The values here need both cases handled before the reply is written.
  fake_.result = Value::dict({{"status", "unbounded"},
                              {"objective_value", INFINITY},
                              {"solution", Value::dict({{"x", -INFINITY}, {"y", NAN}})},
                              {"message", std::string("bad byte \xff here")}});
  auto r = post("/api/solve", json{{"model", "m"}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  json j = body_json(r);
  // A discarded value stands for text that did not parse, so this is checked before any member is
  // read.
  ASSERT_FALSE(j.is_discarded()) << r->body;
  EXPECT_EQ(j["result"]["objective_value"], "inf");
  EXPECT_EQ(j["result"]["solution"]["x"], "-inf");
  EXPECT_EQ(j["result"]["solution"]["y"], "nan");
  // The three bytes EF BF BD are U+FFFD, the replacement character, put in place of the single bad
  // byte; the text around it is kept.
  EXPECT_EQ(j["result"]["message"], "bad byte \xef\xbf\xbd here");
}

// --- quit -----------------------------------------------------------------------------------

TEST_F(IdeHttp, QuitAnswersAndEndsServe) {
  // The answer has to arrive although the request ends the server, so the reply must go out before
  // the connection is dropped.
  auto r = post("/api/quit", json::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(body_json(r), json({{"ok", true}}));
  EXPECT_TRUE(server_->server().quit_requested());
  // Nothing in the test calls stop(), so the quit request alone must bring the server to its end.
  EXPECT_TRUE(server_->wait_until_stopped(60));
}

// A request already waiting when serve() returns this way gets no answer at all.
TEST(IdeServer, StopBeforeServeMakesServeReturnAtOnce) {
  ScratchDir dir;
  FakeBackend fake;
  const std::string token = generate_access_token();
  IDEServer server(dir.path(), fake.backend(), token);
  // Port 0 lets the system choose a free port, and bind returns the one it got, which the client
  // below needs.
  int port = server.bind(0);
  ASSERT_GT(port, 0);
  // The order is the point of the test: the stop comes before serve() has begun, so it must be
  // remembered and not lost.
  server.stop();
  // Runs on its own thread so that the test can put a bound on the wait. The future is declared
  // after the server and so is destroyed first, and its destructor waits for the task, which uses
  // the server.
  auto served = std::async(std::launch::async, [&server] { server.serve(); });
  ASSERT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "serve() blocked after stop()";
  httplib::Client client("127.0.0.1", port);
  // The port was bound, so a connection may be refused or may be accepted and left without an
  // answer. The short timeouts end the second case quickly, and both give a false result.
  client.set_connection_timeout(1);
  client.set_read_timeout(1);
  auto r = client.Get("/?token=" + token);
  // The status in the message is read only if the check fails, which means that there was a reply
  // to read.
  EXPECT_FALSE(r) << "answered " << r->status;
}

TEST(IdeServer, RefusesAFolderThatIsNotThere) {
  ScratchDir dir;
  FakeBackend fake;
  // The folder is checked in the constructor, so the error comes before any port is bound or
  // request served.
  EXPECT_THROW(IDEServer(dir.fs_path() / "missing", fake.backend()), WorkspaceError);
}

}  // namespace
}  // namespace zelmar::platform::ide::testing
