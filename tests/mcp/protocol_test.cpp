// The JSON-RPC and MCP protocol of the real zelmar_mcp program, in raw lines: malformed
// messages, the handshake era and the per-request (2026-07-28) era.
#include <gtest/gtest.h>

#include <string>

#include "mcp/mcp_session.hpp"

namespace zelmar::testing {
namespace {

using nlohmann::json;

// These tests write lines to a freshly started server and compare the JSON that comes back. A
// session enters the handshake era through initialize(), while requests built by modern() carry
// their version in _meta and need no earlier message; a request with neither is refused.
// Well-formed requests go through request(), which returns the reply, and anything malformed or
// unanswered goes through send_raw(), with read_message() called just when a reply is due.
// Follow-up requests on the same process show that an error did not end it or leave an extra reply
// in the stream.
const char* const kProgram = ZELMAR_MCP_PROGRAM;

json ping(int id) { return {{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}}; }

// The _meta of a per-request-era request.
json modern_meta(const json& version = "2026-07-28") {
  // The version is a JSON value, not a string, so that a test can also send a number in its place.
  return {{"io.modelcontextprotocol/protocolVersion", version},
          {"io.modelcontextprotocol/clientCapabilities", json::object()},
          {"io.modelcontextprotocol/clientInfo", {{"name", "raw-lines"}, {"version", "1"}}}};
}

// params must be an object, because _meta is added to it as a key; the default is an empty object
// for that reason. It is taken by value, so the caller's copy is not changed.
json modern(const std::string& method, int id, json params = json::object()) {
  params["_meta"] = modern_meta();
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// One bad or silent line with the reply it must get. An empty message_part is found in every text,
// so leaving it out means the message is not checked.
struct MalformedCase {
  const char* what;
  std::string line;
  int code;  // 0: no answer at all
  json id;   // the id the error must carry
  const char* message_part = "";
};

TEST(McpProtocol, MalformedLinesGetTheirErrorOrSilenceAndTheServerKeepsServing) {
  // 200000 levels deep but just 400000 bytes long, so it is below the limit on line length.
  // Handling it by recursion could exhaust the stack; the server must answer it like any other
  // array.
  const std::string deep_array = std::string(200000, '[') + std::string(200000, ']');
  // The codes separate text that cannot be parsed (-32700), JSON that is no valid request
  // (-32600), an unknown method (-32601) and bad params (-32602). The id is echoed when it is a
  // usable one, even if the rest is wrong, as with 5 and "six"; otherwise it is null. The id of
  // 401 digits is beyond a double, which ends near 1.8e308. An unknown tool is a protocol error
  // here, not a tool result marked isError.
  const MalformedCase cases[] = {
      {"not JSON", "hello", -32700, nullptr, "Parse error"},
      {"truncated JSON", R"({"jsonrpc":"2.0","id":1,"method":"ping")", -32700, nullptr,
       "Parse error"},
      {"invalid UTF-8 in a string",
       "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\",\"params\":{\"x\":\"\xff\xfe\"}}", -32700,
       nullptr, "UTF-8"},
      {"invalid UTF-8 outside strings", "\xc3\x28", -32700, nullptr, "Parse error"},
      {"a JSON array (batch)", R"([{"jsonrpc":"2.0","id":3,"method":"ping"}])", -32600, nullptr,
       "batch"},
      {"an empty array", "[]", -32600, nullptr, "batch"},
      {"a JSON number", "42", -32600, nullptr, "object"},
      {"a deeply nested array", deep_array, -32600, nullptr, "batch"},
      {"no method", R"({"jsonrpc":"2.0","id":5})", -32600, 5, "method"},
      {"wrong jsonrpc", R"({"jsonrpc":"1.0","id":6,"method":"ping"})", -32600, 6, "jsonrpc"},
      {"no jsonrpc", R"({"id":"six","method":"ping"})", -32600, "six", "jsonrpc"},
      {"method not a string", R"({"jsonrpc":"2.0","id":7,"method":3})", -32600, 7, "method"},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", -32600, nullptr, "id"},
      {"fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", -32600, nullptr, "id"},
      {"an id of 401 digits",
       R"({"jsonrpc":"2.0","id":1)" + std::string(400, '0') + R"(,"method":"ping"})", -32600,
       nullptr, "Invalid Request: a number in the message is too large to read"},
      {"params not an object", R"({"jsonrpc":"2.0","id":8,"method":"tools/list","params":[1]})",
       -32602, 8, "params"},
      {"unknown method", R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})", -32601, 9,
       "resources/list"},
      {"tools/call without a name",
       R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{}})", -32602, 10, "name"},
      {"unknown tool",
       R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"nope"}})", -32602, 11,
       "Unknown tool: nope"},
      {"arguments not an object",
       R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"solve_strings_tool","arguments":"x"}})",
       -32602, 12, "arguments"},
      {"a cursor this server never gave",
       R"({"jsonrpc":"2.0","id":13,"method":"tools/list","params":{"cursor":"c"}})", -32602, 13,
       "cursor"},
      {"a notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 0, nullptr},
      {"an unknown notification",
       R"({"jsonrpc":"2.0","method":"notifications/whatever","params":{"a":1}})", 0, nullptr},
      {"a cancellation of nothing",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":99}})", 0,
       nullptr},
      {"a response from the client", R"({"jsonrpc":"2.0","id":14,"result":{}})", 0, nullptr},
      {"a blank line", "   \t", 0, nullptr},
  };
  McpSession server(kProgram);
  // The handshake comes first so that each line is judged on its own fault. Without it, a plain
  // request such as tools/list would be refused for the missing handshake.
  ASSERT_EQ(server.initialize()["result"]["protocolVersion"], "2025-11-25");
  // Starts well above the ids in the table, which end at 14, so a ping's reply cannot be mistaken
  // for a late answer to a case.
  int next_ping = 1000;
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The line end is added here; the table holds the bare lines.
    ASSERT_TRUE(server.send_raw(c.line + "\n"));
    // For code 0 nothing is read, because no reply will come; the ping below then proves the
    // silence.
    if (c.code != 0) {
      json reply = server.read_message();
      // Ends the test if the reply is no error, as the fields read next would be missing.
      ASSERT_TRUE(reply.contains("error")) << reply.dump();
      EXPECT_EQ(reply["error"]["code"], c.code) << reply.dump();
      EXPECT_EQ(reply["id"], c.id) << reply.dump();
      EXPECT_NE(reply["error"]["message"].get<std::string>().find(c.message_part),
                std::string::npos)
          << reply.dump();
      EXPECT_EQ(reply["jsonrpc"], "2.0");
      // The JSON library begins its exception texts with this word, so its presence would mean
      // that an internal message had reached the client.
      EXPECT_EQ(reply.dump().find("json.exception"), std::string::npos) << reply.dump();
    }
    // The next answer is the ping's: the line above got exactly the answer checked (or none).
    json pong = server.request(ping(++next_ping));
    EXPECT_EQ(pong["id"], next_ping) << pong.dump();
    EXPECT_EQ(pong["result"], json::object());
  }
  server.close_input();
  EXPECT_EQ(server.wait_exit(), 0);
}

// The generative server reads its messages through the same framework: a number too large to read
// is refused there too, with no id and no text of the JSON library.
TEST(McpProtocol, AnIdTooLargeToReadIsAnInvalidRequestOnBothServers) {
  for (const char* program : {ZELMAR_MCP_PROGRAM, ORVANE_MCP_PROGRAM}) {
    SCOPED_TRACE(program);
    McpSession server(program);
    server.initialize();
    // A 9 and 400 more nines after the minus sign: the bound on size holds for negative numbers as
    // well.
    ASSERT_TRUE(server.send_raw(R"({"jsonrpc":"2.0","id":-9)" + std::string(400, '9') +
                                R"(,"method":"tools/list"})" + "\n"));
    json reply = server.read_message();
    // The whole reply is compared, so an additional field, such as data with details, would fail
    // too.
    EXPECT_EQ(
        reply,
        json({{"jsonrpc", "2.0"},
              {"id", nullptr},
              {"error",
               {{"code", -32600},
                {"message", "Invalid Request: a number in the message is too large to read"}}}}))
        << reply.dump();
    // The refused line has not disturbed the session: the next request is served normally.
    EXPECT_EQ(server.request(ping(1))["result"], json::object());
    server.close_input();
    EXPECT_EQ(server.wait_exit(), 0);
  }
}

// Sends one line that is too long and then ordinary requests, to show that the server finds the
// start of the next line again.
TEST(McpProtocol, ALineOverTheBoundIsSkippedWithOneErrorWithoutBeingHeld) {
  McpSession server(kProgram);
  server.initialize();
  // 16 MiB is the bound; this request is a little larger and otherwise valid.
  std::string huge =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"solve_strings_tool",)"
      R"("arguments":{"model_text":")" +
      std::string((16u << 20) + 10, 'x') + "\"}}}\n";
  ASSERT_TRUE(server.send_raw(huge));
  json reply = server.read_message();
  EXPECT_EQ(reply["error"]["code"], -32600);
  // The line does contain the id 1, but it is skipped without being parsed, so the error cannot
  // carry it.
  EXPECT_EQ(reply["id"], nullptr);
  // 16777216 is 16 * 1024 * 1024, the same bound as 16u << 20 in the request above.
  EXPECT_NE(reply["error"]["message"].get<std::string>().find("16777216 bytes"), std::string::npos)
      << reply.dump();
  // If the tail of the long line were taken for a new message, its error would arrive here in
  // place of the ping's reply.
  EXPECT_EQ(server.request(ping(2))["id"], 2);
  // Just under the bound is served.
  std::string large(1u << 20, ' ');
  // The 1048576 spaces stand between two statements, where they do not alter the model, so an
  // ordinary export is expected.
  json call = {
      {"jsonrpc", "2.0"},
      {"id", 3},
      {"method", "tools/call"},
      {"params",
       {{"name", "export_py_strings_tool"},
        {"arguments",
         {{"model_text", "dvar float+ x;" + large + "maximize x; subject to { x <= 2; }"}}}}}};
  json exported = server.request(call);
  EXPECT_EQ(exported["id"], 3);
  // The failure text is cut to 400 characters, since a reply about so large a model could flood
  // the log.
  EXPECT_FALSE(exported["result"].value("isError", false)) << exported.dump().substr(0, 400);
}

// A version the server knows is given back unchanged. For one it does not know it offers its
// latest handshake version, and the client decides whether to go on.
TEST(McpProtocol, HandshakeAnswersTheClientsVersionOrTheLatest) {
  for (const char* version : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"}) {
    // A new process for each version, so that no handshake is influenced by the one before it.
    McpSession server(kProgram);
    json reply = server.initialize(version);
    EXPECT_EQ(reply["result"]["protocolVersion"], version);
    EXPECT_EQ(reply["result"]["serverInfo"]["name"], "Zelmar MCP");
    EXPECT_TRUE(reply["result"]["capabilities"].contains("tools"));
  }
  McpSession server(kProgram);
  // The unknown version is not an error: the reply is a normal result with another version in it.
  EXPECT_EQ(server.initialize("2099-01-01")["result"]["protocolVersion"], "2025-11-25");
  // An initialize without its parameters is refused, even on a session that has already completed
  // a handshake.
  json bad = server.request(
      {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "initialize"}, {"params", json::object()}});
  EXPECT_EQ(bad["error"]["code"], -32602);
  // Before any handshake, a request of neither era is refused, not guessed at.
  McpSession fresh(kProgram);
  json early = fresh.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
  EXPECT_EQ(early["error"]["code"], -32602);
  // The message has to mention initialize, so that a client which skipped the handshake can tell
  // what was expected.
  EXPECT_NE(early["error"]["message"].get<std::string>().find("initialize"), std::string::npos);
}

// The first message to this server is already a request of the per-request era. Later steps mix
// both eras on the same process.
TEST(McpProtocol, PerRequestEraNeedsNoHandshake) {
  McpSession server(kProgram);
  json discover = server.request(modern("server/discover", 1));
  ASSERT_TRUE(discover.contains("result")) << discover.dump();
  // A reference into discover, which lives to the end of the test.
  const json& d = discover["result"];
  EXPECT_EQ(d["resultType"], "complete");
  // The per-request version heads the list, and the handshake version is looked for anywhere in
  // it.
  EXPECT_EQ(d["supportedVersions"][0], "2026-07-28");
  EXPECT_NE(std::find(d["supportedVersions"].begin(), d["supportedVersions"].end(), "2025-11-25"),
            d["supportedVersions"].end());
  EXPECT_TRUE(d["capabilities"].contains("tools"));
  EXPECT_EQ(d["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "Zelmar MCP");
  EXPECT_GE(d["ttlMs"].get<long>(), 0);
  EXPECT_EQ(d["cacheScope"], "public");

  json list = server.request(modern("tools/list", 2));
  EXPECT_EQ(list["result"]["resultType"], "complete");
  EXPECT_EQ(list["result"]["tools"].size(), 5u);
  EXPECT_TRUE(list["result"].contains("ttlMs"));

  // The largest x is 4, so the objective is 2 * 4 = 8.
  json call = server.request(modern(
      "tools/call", 3,
      {{"name", "solve_strings_tool"},
       {"arguments", {{"model_text", "dvar float+ x; maximize 2 * x; subject to { x <= 4; }"}}}}));
  const json& r = call["result"];
  EXPECT_EQ(r["resultType"], "complete");
  EXPECT_EQ(r["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "Zelmar MCP");
  EXPECT_EQ(r["structuredContent"]["status"], "OPTIMAL");
  EXPECT_DOUBLE_EQ(r["structuredContent"]["objective_value"].get<double>(), 8.0);
  // Listings and discovery carry a lifetime for caching; the result of a call does not.
  EXPECT_FALSE(r.contains("ttlMs"));

  // The era is a property of each request: a handshake afterwards serves its own era too.
  EXPECT_EQ(server.initialize()["result"]["protocolVersion"], "2025-11-25");
  json legacy = server.request({{"jsonrpc", "2.0"}, {"id", 4}, {"method", "tools/list"}});
  // The request has no _meta, so it is answered in the older form, without resultType, although
  // earlier requests on this connection used the newer one.
  EXPECT_FALSE(legacy["result"].contains("resultType"));
  EXPECT_EQ(server.request(modern("tools/list", 5))["result"]["resultType"], "complete");
}

// No handshake takes place in this test, so the outcome depends on the _meta of each request
// alone.
TEST(McpProtocol, PerRequestEraRefusesVersionsAndMetaItCannotServe) {
  McpSession server(kProgram);
  struct Case {
    const char* what;
    json meta;
    int code;
  };
  // Complete except for the capabilities, so that this one missing key is what the server objects
  // to.
  json no_caps = modern_meta();
  no_caps.erase("io.modelcontextprotocol/clientCapabilities");
  // 2025-11-25 is served after a handshake but not through _meta, so it gets the same code as an
  // unknown version. A version of the wrong type and missing capabilities are faults in the
  // parameters instead, hence -32602.
  const Case cases[] = {
      {"an unknown version", modern_meta("1900-01-01"), -32022},
      {"a handshake-era version", modern_meta("2025-11-25"), -32022},
      {"a version that is not text", modern_meta(20260728), -32602},
      {"no client capabilities", no_caps, -32602},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json reply = server.request({{"jsonrpc", "2.0"},
                                 {"id", ++id},
                                 {"method", "tools/list"},
                                 {"params", {{"_meta", c.meta}}}});
    ASSERT_TRUE(reply.contains("error")) << reply.dump();
    EXPECT_EQ(reply["error"]["code"], c.code);
    EXPECT_EQ(reply["id"], id);
    // Only the version error comes with data: the version asked for and those on offer, from which
    // a client can choose for its next try.
    if (c.code == -32022) {
      EXPECT_EQ(reply["error"]["message"], "Unsupported protocol version");
      EXPECT_EQ(reply["error"]["data"]["requested"],
                c.meta["io.modelcontextprotocol/protocolVersion"]);
      EXPECT_EQ(reply["error"]["data"]["supported"][0], "2026-07-28");
    }
  }
  // server/discover is of the per-request era only; ping of the handshake era only.
  json discover = server.request({{"jsonrpc", "2.0"}, {"id", 20}, {"method", "server/discover"}});
  // Without _meta the request belongs to neither era on this fresh server, so the refusal concerns
  // its parameters, not the method name.
  EXPECT_EQ(discover["error"]["code"], -32602);
  // With a valid _meta the era is settled, and ping is then an unknown method within it.
  EXPECT_EQ(server.request(modern("ping", 21))["error"]["code"], -32601);
  // A retry at a served version works on the same process.
  EXPECT_EQ(server.request(modern("server/discover", 22))["result"]["resultType"], "complete");
}

// Checks names, order and selected schemas. The expected schemas are parsed from text, so they are
// compared as JSON values and spacing does not matter.
TEST(McpProtocol, ToolListingFollowsTheTableWithSchemas) {
  McpSession server(kProgram);
  server.initialize();
  json tools =
      server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}})["result"]["tools"];
  std::vector<std::string> names;
  for (const json& t : tools) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"read_zelmar_grammar_tool", "solve_files_tool",
                                             "export_py_files_tool", "solve_strings_tool",
                                             "export_py_strings_tool"}));
  EXPECT_EQ(tools[0]["description"], "MCP tool returning the Zelmar grammar as a string.");
  // additionalProperties is false, so the schema itself rules out arguments for this tool.
  EXPECT_EQ(tools[0]["inputSchema"],
            json::parse(R"({"type":"object","properties":{},"additionalProperties":false})"));
  const json& files = tools[1]["inputSchema"];
  EXPECT_EQ(files["required"], json::array({"model_path"}));
  EXPECT_EQ(files["properties"]["model_path"], json::parse(R"({"type":"string"})"));
  // An optional argument that may be null lists both types and has null as its default. The solver
  // below has a default too but accepts a string only.
  EXPECT_EQ(files["properties"]["data_path"],
            json::parse(R"({"anyOf":[{"type":"string"},{"type":"null"}],"default":null})"));
  EXPECT_EQ(files["properties"]["solver"], json::parse(R"({"type":"string","default":"highs"})"));
  EXPECT_EQ(tools[3]["inputSchema"]["required"], json::array({"model_text"}));
  // The descriptions are the documentation texts, ending in a line of four spaces.
  std::string doc = tools[3]["description"];
  // rfind with start position 0 can match at the very beginning only, so this tests for a prefix.
  EXPECT_EQ(
      doc.rfind("Solve an OPL model and optional data provided as strings.\n\n    Args:\n", 0), 0u);
  // The last five characters are a line end and four spaces, so the text must not be trimmed
  // before it is published.
  EXPECT_EQ(doc.substr(doc.size() - 5), "\n    ");
}

TEST(McpProtocol, EndOfInputEndsTheServerAndALastLineWithoutLineEndIsAnswered) {
  McpSession server(kProgram);
  server.initialize();
  // Sent without a line end, so the server cannot know that the line is complete until its input
  // is closed.
  ASSERT_TRUE(server.send_raw(R"({"jsonrpc":"2.0","id":"last","method":"ping"})"));
  server.close_input();
  // Read after the input was closed: the server must answer the pending line before it exits, and
  // its output stays readable until then.
  json reply = server.read_message(30);
  EXPECT_EQ(reply["id"], "last");
  EXPECT_EQ(server.wait_exit(), 0);
}

}  // namespace
}  // namespace zelmar::testing
