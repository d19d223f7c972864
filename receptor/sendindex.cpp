/*
 * Builds and serves the index of accepted sends by transaction number. Load walks the data folder
 * at start and feeds each stored acuse.xml through AddStored, which reads the acknowledgement's
 * fields back and calls Add. Add keeps each number's list ordered by reception time and then by
 * identity, under the same mutex that Find takes to copy a list out.
 */
#include "sendindex.h"

#include <algorithm>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "crypto.h"

namespace receptor {

namespace fs = std::filesystem;

bool SendIndex::Load(const fs::path& dataFolder) {
    std::error_code ec;
    fs::directory_iterator it(dataFolder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A folder whose acuse.xml cannot be read is skipped; only a failure to list the folder
        // makes Load return false.
        if (!IsUuid(it->path().filename().string())) {
            continue;  // sends still being written have a temporary name
        }
        std::ifstream in(it->path() / "acuse.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (in) {
            AddStored(text.str());
        }
    }
    return !ec;
}

void SendIndex::AddStored(const std::string& acknowledgement) {
    pugi::xml_document document;
    // An unparsable acknowledgement is ignored. A missing element reads as an empty string, and an
    // idAcuse that is not a UUID keeps the entry out of the index.
    if (!document.load_buffer(acknowledgement.data(), acknowledgement.size())) {
        return;
    }
    pugi::xml_node root = document.child("acuseRecibo");
    Entry entry{root.child_value("fechaRecepcion"), root.child_value("idAcuse"),
                root.child_value("nombreArchivo"), root.child_value("digestDocumento")};
    if (IsUuid(entry.idAcuse)) {
        Add(root.child_value("numeroTransaccion"), std::move(entry));
    }
}

void SendIndex::Add(const std::string& numeroTransaccion, Entry entry) {
    // Times are compared as strings, and equal times are ordered by idAcuse, so two sends in the
    // same second still keep a fixed order.
    auto earlier = [](const Entry& a, const Entry& b) {
        return a.fechaRecepcion != b.fechaRecepcion ? a.fechaRecepcion < b.fechaRecepcion
                                                    : a.idAcuse < b.idAcuse;
    };
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry>& sends = byNumber_[numeroTransaccion];
    // upper_bound places an entry after any equal ones, so each list stays sorted without
    // re-sorting.
    sends.insert(std::upper_bound(sends.begin(), sends.end(), entry, earlier), std::move(entry));
}

std::vector<SendIndex::Entry> SendIndex::Find(const std::string& numeroTransaccion) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byNumber_.find(numeroTransaccion);
    return found == byNumber_.end() ? std::vector<Entry>() : found->second;
}

}  // namespace receptor
