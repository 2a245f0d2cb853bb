// An outside assistant: connects to quenvale-backend's MCP server with the protocol's official SDK,
// lists and reads the uploaded dictations, then leaves one term and one snippet in the inbox.
//   node client.mjs <base url> <token> <term> <snippet trigger> <snippet text>
// Prints one JSON line: {"tools": [...], "dictations": [...], "read": {...}}.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [base, token, term, trigger, text] = process.argv.slice(2);
const transport = new StreamableHTTPClientTransport(new URL(base + "/mcp"), {
  requestInit: { headers: { Authorization: "Bearer " + token } },
});
const client = new Client({ name: "Claude Desktop", version: "1.0.0" });
await client.connect(transport);
const tools = (await client.listTools()).tools.map((t) => t.name);
const listed = await client.callTool({ name: "list_dictations", arguments: { limit: 10 } });
const dictations = JSON.parse(listed.content[0].text);
let read = null;
if (dictations.length > 0) {
  const one = await client.callTool({ name: "read_dictation", arguments: { id: dictations[0].id } });
  read = JSON.parse(one.content[0].text);
}
await client.callTool({ name: "leave_term", arguments: { term } });
await client.callTool({ name: "leave_snippet", arguments: { trigger, text } });
console.log(JSON.stringify({ tools, dictations, read }));
await client.close();
