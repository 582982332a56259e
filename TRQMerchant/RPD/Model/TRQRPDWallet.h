// The wallet the user is in: the wallet id every wallet request carries,
// the wallet's name (only ever read from an archive) and its server
// endpoints. The wallet-preference store keeps it as a keyed archive.
//
// The wallet id never reads as empty: an empty or absent id reads as
// kDefaultWalletIdentifier ("101", the library's own wallet), which is then
// stored. The endpoints never read as absent: the first read of an absent
// field stores an empty endpoints object.
//
// Thread safety: shared through the express checkout context; every member
// locks, and dictionaryRepresentation() and the archive read all fields from
// one snapshot. Any thread may call any member.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "platform/foundation/KeyedArchiver.h"

class TRQRPDWallet : public TRQRPDModel, public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQRPDWallet";

    // The fields as one value; also the table the key list runs over.
    struct Fields {
        std::optional<std::string> walletId;
        std::optional<std::string> name;
        std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndPoints;
    };

    TRQRPDWallet() = default;
    explicit TRQRPDWallet(Fields fields) : fields_(std::move(fields)) {}

    static std::shared_ptr<TRQRPDWallet> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<Fields>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    // The three keys with the getters' values, the endpoints as their own
    // dictionary.
    nlohmann::json dictionaryRepresentation() const override;

    std::string className() const override { return std::string(kClassName); }
    // Through the getters: an archived wallet always holds an id and
    // endpoints.
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRQRPDWallet> initWithCoder(const platform::Coder& coder);

    // All fields at one moment, with the defaults applied.
    Fields fields() const;

    std::string walletId() const;
    void setWalletId(std::optional<std::string> walletId);
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndPoints() const;
    void setWalletServerEndPoints(std::shared_ptr<TRQRPDWalletServerEndPoints> endPoints);

    // Whether this wallet may use the express flow: always for the library's
    // own wallet, otherwise when the configured locale's country offers a
    // wallet of this id.
    bool isRPDEnable() const;

private:
    mutable std::mutex mutex_;
    mutable Fields fields_;
};
