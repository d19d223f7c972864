// The accepted sends of each transaction number, kept in memory so that a
// query by number reads no file: filled once at start from the stored
// acknowledgements, then by every accepted send. It assumes that this
// service is the only writer of its data folder. Thread-safe.
#ifndef ORVANE_RECEPTOR_SENDINDEX_H
#define ORVANE_RECEPTOR_SENDINDEX_H

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace receptor {

class SendIndex {
  public:
    struct Entry {
        std::string fechaRecepcion;
        std::string idAcuse;
        std::string nombreArchivo;
        std::string digestDocumento;
    };

    // Reads every stored acknowledgement of the data folder once. False when
    // the folder cannot be listed.
    bool Load(const std::filesystem::path& dataFolder);

    // Records one accepted send.
    void Add(const std::string& numeroTransaccion, Entry entry);

    // The sends of a number, oldest first (then by identity).
    std::vector<Entry> Find(const std::string& numeroTransaccion) const;

  private:
    // Records the send of an acknowledgement document as stored.
    void AddStored(const std::string& acknowledgement);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::vector<Entry>> byNumber_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_SENDINDEX_H
