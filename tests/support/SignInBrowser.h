#pragma once

#include <QByteArray>

// Shell functions of a browser that signs in on the sign-in page, as the tests' browsers and another user's
// process both do:
// field NAME PAGE: the value of a field of the page;
// open_page ADDRESS: the page at the address (redirects followed) in $page and its origin in $origin;
// sign_in EMAIL PASSWORD [ACTION]: the page's form sent back from its own origin with the credentials (ACTION login,
// the default, or signup), the answer in $reply;
// returned NAME: a value the answer hands back to the program, on its return link or in its last form.
inline const QByteArray browserSignInFunctions
    = "field() { echo \"$2\" | grep -o \"name=\\\"$1\\\" value=\\\"[^\\\"]*\\\"\" | head -n 1 "
      "| sed 's/^.*value=\"//; s/\"$//; s/&amp;/\\&/g'; }\n"
      "open_page() {\n"
      "  out=$(curl -sL -w '\\n%{http_code} %{url_effective}' \"$1\") || return 1\n"
      "  page=$(echo \"$out\" | sed '$d'); status=$(echo \"$out\" | tail -n 1 | cut -d ' ' -f 1)\n"
      "  origin=$(echo \"$out\" | tail -n 1 | cut -d ' ' -f 2 | sed 's#^\\(https*://[^/]*\\).*#\\1#')\n"
      "  echo \"$page\" | grep -q 'name=\"password\"'\n"
      "}\n"
      "sign_in() {\n"
      "  reply=$(curl -s -H \"Origin: $origin\" --data-urlencode \"email=$1\" --data-urlencode \"password=$2\" "
      "--data-urlencode \"return=$(field return \"$page\")\" --data-urlencode \"state=$(field state \"$page\")\" "
      "--data-urlencode \"code_challenge=$(field code_challenge \"$page\")\" "
      "--data-urlencode \"form_token=$(field form_token \"$page\")\" -d action=${3:-login} -d lang=en "
      "\"$origin/login\")\n"
      "}\n"
      "returned() {\n"
      "  value=$(field \"$1\" \"$reply\")\n"
      "  [ -n \"$value\" ] || value=$(echo \"$reply\" | grep -o \"quenvale://auth#[^\\\"]*\" | head -n 1 "
      "| sed 's/&amp;/\\&/g' | tr '#&' '\\n\\n' | grep \"^$1=\" | cut -d = -f 2-)\n"
      "  echo \"$value\"\n"
      "}\n";
