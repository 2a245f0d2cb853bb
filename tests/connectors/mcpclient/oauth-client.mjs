// An outside assistant that has only the address of quenvale-backend's MCP server: it learns from the
// 401 where to authorize, registers itself, lets the user sign in on the backend's own page (filled in
// here as the user would), trades the code for a token with the protocol's official SDK, and reads the
// dictations.
//   node oauth-client.mjs <mcp url> <email> <password>
// Prints one JSON line: {"status", "challenge", "state", "dictations", "accountApiStatus"}.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { UnauthorizedError } from "@modelcontextprotocol/sdk/client/auth.js";

const [mcpUrl, email, password] = process.argv.slice(2);
const callback = "http://127.0.0.1:9/callback";
const kept = {};
let authorizationUrl = null;
const provider = {
  get redirectUrl() { return callback; },
  get clientMetadata() {
    return { client_name: "Claude", redirect_uris: [callback], grant_types: ["authorization_code"],
             response_types: ["code"], token_endpoint_auth_method: "none" };
  },
  state() { return "stato-42"; },
  clientInformation() { return kept.client; },
  saveClientInformation(client) { kept.client = client; },
  tokens() { return kept.tokens; },
  saveTokens(tokens) { kept.tokens = tokens; },
  redirectToAuthorization(url) { authorizationUrl = url; },
  saveCodeVerifier(verifier) { kept.verifier = verifier; },
  codeVerifier() { return kept.verifier; },
};

// Without a token: 401 and where to look.
const bare = await fetch(mcpUrl, {
  method: "POST",
  headers: { "content-type": "application/json", accept: "application/json, text/event-stream" },
  body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" }),
});

let transport = new StreamableHTTPClientTransport(new URL(mcpUrl), { authProvider: provider });
try {
  await new Client({ name: "Claude", version: "1.0.0" }).connect(transport);
  throw new Error("connected without authorizing");
} catch (error) {
  if (!(error instanceof UnauthorizedError)) throw error;
}
if (!authorizationUrl) throw new Error("no authorization page was opened");

// The user on the backend's sign-in page: the form as served, with the account's credentials.
const page = await (await fetch(authorizationUrl)).text();
const unescape = (text) => text.replaceAll("&quot;", '"').replaceAll("&lt;", "<").replaceAll("&gt;", ">")
  .replaceAll("&#39;", "'").replaceAll("&amp;", "&");
const fields = {};
for (const match of page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g))
  fields[match[1]] = unescape(match[2]);
fields.email = email;
fields.password = password;
const action = new URL(page.match(/<form method="post" action="([^"]+)"/)[1], authorizationUrl);
const sent = await fetch(action, { method: "POST", body: new URLSearchParams(fields), redirect: "manual" });
const back = new URL(sent.headers.get("location"));
await transport.finishAuth(back.searchParams.get("code"));

transport = new StreamableHTTPClientTransport(new URL(mcpUrl), { authProvider: provider });
const client = new Client({ name: "Claude", version: "1.0.0" });
await client.connect(transport);
const listed = await client.callTool({ name: "list_dictations", arguments: { limit: 10 } });
// The token opens /mcp only: the account's own service refuses it.
const api = await fetch(new URL("/api/auth/me", mcpUrl), {
  headers: { authorization: "Bearer " + kept.tokens.access_token },
});
console.log(JSON.stringify({
  status: bare.status,
  challenge: bare.headers.get("www-authenticate"),
  state: back.searchParams.get("state"),
  dictations: JSON.parse(listed.content[0].text),
  accountApiStatus: api.status,
}));
await client.close();
