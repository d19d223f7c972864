// One JSON object, written on one line: what --json prints last, so that
// scripts read the outcome without parsing free text. Texts must be UTF-8.
#pragma once

#include <string>
#include <vector>

namespace orvane::cli {

std::string JsonString(const std::string& utf8);

class JsonObject {
  public:
    JsonObject& Text(const std::string& name, const std::string& value);
    JsonObject& Number(const std::string& name, long long value);
    JsonObject& Boolean(const std::string& name, bool value);
    JsonObject& Null(const std::string& name);
    JsonObject& Texts(const std::string& name, const std::vector<std::string>& values);
    JsonObject& Objects(const std::string& name, const std::vector<JsonObject>& values);
    std::string Line() const;

  private:
    JsonObject& Raw(const std::string& name, const std::string& json);
    std::string members_;
};

}  // namespace orvane::cli
