// The IDE's page (HTML, CSS, JavaScript), compiled into the library from the files in page/.
#pragma once

#include <string_view>
#include <vector>

namespace zelmar::platform::ide {

struct PageAsset {
  std::string_view path;          // "/index.html", "/app.css", "/app.js"
  std::string_view content_type;  // with charset
  std::string_view body;
};

const std::vector<PageAsset>& page_assets();

}  // namespace zelmar::platform::ide
