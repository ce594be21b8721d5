// Application notifications of the user base: the notifications (kind, enciphered
// title and message, creation and expiry dates), which user must see which one and
// whether he has read it, and the objects a notification relates to. The relay keeps
// and passes them on; it attaches no meaning to their kinds or context bytes.
#pragma once

#include <cstdint>

#include "framework/database/net/NetChaineChiffree.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

// The forward declaration is enough because only pointers to the user table appear here; the
// source file includes its full type to use it as a TXiClientServeur_*.
class TXiUtilisateur;

// Both the memory row and the stored rows hold this type, so add new kinds at the end to leave the
// values of the existing ones unchanged. The first kind is the default of a new row.
KV_ENUM(TypeGenreNotificationApplicative, std::uint8_t, GNotifApp_ModifCours, GNotifApp_Sondage, GNotifApp_ReservationSalle,
        GNotifApp_ConvocationVS, GNotifApp_DemandeDocument, GNotifApp_Securite, GNotifApp_TravauxMaintenance,
        GNotifApp_TravauxSecretariat, GNotifApp_ObservationEleve, GNotifApp_DepotCorrige, GNotifApp_ConseilSecurite,
        GNotifApp_TravauxInformatique, GNotifApp_NouveauDocumentTelechargeable, GNotifApp_DroitsIENAValider,
        GNotifApp_DroitsCollectiviteAValider, GNotifApp_CommEtablissement, GNotifApp_AnalyseSecurite, GNotifApp_NouveauBilletBlog,
        GNotifApp_SynchroCloudKovalin, GNotifApp_DossierStageDisponible, GNotifApp_NotifPartenaire, GNotifApp_RelanceActu,
        GNotifApp_Devoir, GNotifApp_Rencontre, GNotifApp_Periscolaire, GNotifApp_VerifSuperpositionCours, GNotifApp_VerifCoursPLG,
        GNotifApp_ImportExportAuto)

// The kind of object a context names; each kind names its table.
KV_ENUM(TypeGenreContexteNotifApp, std::uint8_t, GContexteNotif_Utilisateur)

struct TypeNotificationApplicativeCP
{
  // Copied as is between memory and file. Targets and contexts name their notification by this
  // value in the file.
  std::uint32_t Ident = 0;
  TypeGenreNotificationApplicative GenreNotifApp = GNotifApp_ModifCours;
  // Enciphered in memory too, so code that displays or compares a title has to go through the
  // string type. The same holds for Message.
  TypeChaineChiffree Titre;
  TypeChaineChiffree Message;
  // Only carried between file and memory by the codecs; the conversions drop no row because its
  // date has passed.
  TDateTime DateExpiration;
  TDateTime DateCreation;
};
// The table's indexes name GenreNotifApp, Titre and DateCreation as text, so renaming one of these
// fields means changing the index too.
KV_RECORD(TypeNotificationApplicativeCP, KV_CHAMP(TypeNotificationApplicativeCP, Ident),
          KV_CHAMP(TypeNotificationApplicativeCP, GenreNotifApp), KV_CHAMP(TypeNotificationApplicativeCP, Titre),
          KV_CHAMP(TypeNotificationApplicativeCP, Message), KV_CHAMP(TypeNotificationApplicativeCP, DateExpiration),
          KV_CHAMP(TypeNotificationApplicativeCP, DateCreation))

struct TypeNetNotificationApplicative
{
  // A new field here must also be copied in EcrireArticleNet and on reading.
  // ConvertirArticleVersNet resets the row before each write, so a forgotten field is stored with
  // its default value.
  std::uint32_t Ident = 0;
  TypeGenreNotificationApplicative GenreNotifApp = GNotifApp_ModifCours;
  TypeNetChaineChiffree Titre;
  TypeNetChaineChiffree Message;
  TDateTime DateExpiration;
  TDateTime DateCreation;
};
// The serializer of stored rows is created from this type's description, so a field left out of
// the list would not reach the file.
KV_RECORD(TypeNetNotificationApplicative, KV_CHAMP(TypeNetNotificationApplicative, Ident),
          KV_CHAMP(TypeNetNotificationApplicative, GenreNotifApp), KV_CHAMP(TypeNetNotificationApplicative, Titre),
          KV_CHAMP(TypeNetNotificationApplicative, Message), KV_CHAMP(TypeNetNotificationApplicative, DateExpiration),
          KV_CHAMP(TypeNetNotificationApplicative, DateCreation))

// The layout of files older than 8.0.6: the same six fields.
struct TypeNetNotificationApplicativeAvant_8_0_6
{
  // Must stay as it is, since it describes files that already exist. The field names have to match
  // those of the current layout, because one template reads both.
  std::uint32_t Ident = 0;
  TypeGenreNotificationApplicative GenreNotifApp = GNotifApp_ModifCours;
  TypeNetChaineChiffree Titre;
  TypeNetChaineChiffree Message;
  TDateTime DateExpiration;
  TDateTime DateCreation;
};
KV_RECORD(TypeNetNotificationApplicativeAvant_8_0_6, KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, Ident),
          KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, GenreNotifApp), KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, Titre),
          KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, Message),
          KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, DateExpiration),
          KV_CHAMP(TypeNetNotificationApplicativeAvant_8_0_6, DateCreation))

struct TypeCibleNotificationApplicative
{
  std::uint32_t Ident = 0;
  // Row number in the notification table of this base, not an Ident. It has a meaning only beside
  // that table, which is why the file holds the Ident instead.
  std::uint32_t NumeroNotificationApplicative = 0;
  std::uint32_t NumeroUtilisateur = 0;
  // Kept per target and not in the notification, so one user reading it leaves it unread for the
  // others.
  bool Lu = false;
};
KV_RECORD(TypeCibleNotificationApplicative, KV_CHAMP(TypeCibleNotificationApplicative, Ident),
          KV_CHAMP(TypeCibleNotificationApplicative, NumeroNotificationApplicative),
          KV_CHAMP(TypeCibleNotificationApplicative, NumeroUtilisateur), KV_CHAMP(TypeCibleNotificationApplicative, Lu))

struct TypeNetCibleNotificationApplicative
{
  std::uint32_t Ident = 0;
  // Stored in place of the row number: if notification 12 has Ident 700, the memory row holds 12
  // and the file holds 700.
  std::uint32_t IdentNotificationApplicative = 0;
  std::uint32_t IdentUtilisateur = 0;
  bool Lu = false;
};
KV_RECORD(TypeNetCibleNotificationApplicative, KV_CHAMP(TypeNetCibleNotificationApplicative, Ident),
          KV_CHAMP(TypeNetCibleNotificationApplicative, IdentNotificationApplicative),
          KV_CHAMP(TypeNetCibleNotificationApplicative, IdentUtilisateur), KV_CHAMP(TypeNetCibleNotificationApplicative, Lu))

struct TypeContexteNotificationApplicative
{
  std::uint32_t Ident = 0;
  std::uint32_t NumeroNotificationApplicative = 0;
  TypeGenreContexteNotifApp GenreContexte = GContexteNotif_Utilisateur;
  // Row number in the table that GenreContexte selects. The two fields must change together, or
  // the number would be looked up in the wrong table.
  std::uint32_t NumeroContexte = 0;
  // Passed through untouched by both conversions.
  TBytes Info;
};
KV_RECORD(TypeContexteNotificationApplicative, KV_CHAMP(TypeContexteNotificationApplicative, Ident),
          KV_CHAMP(TypeContexteNotificationApplicative, NumeroNotificationApplicative),
          KV_CHAMP(TypeContexteNotificationApplicative, GenreContexte), KV_CHAMP(TypeContexteNotificationApplicative, NumeroContexte),
          KV_CHAMP(TypeContexteNotificationApplicative, Info))

struct TypeNetContexteNotificationApplicative
{
  std::uint32_t Ident = 0;
  std::uint32_t IdentNotificationApplicative = 0;
  // Has to be stored beside IdentContexte, which cannot be turned back into a row number without
  // knowing the table.
  TypeGenreContexteNotifApp GenreContexte = GContexteNotif_Utilisateur;
  std::uint32_t IdentContexte = 0;
  TBytes Info;
};
KV_RECORD(TypeNetContexteNotificationApplicative, KV_CHAMP(TypeNetContexteNotificationApplicative, Ident),
          KV_CHAMP(TypeNetContexteNotificationApplicative, IdentNotificationApplicative),
          KV_CHAMP(TypeNetContexteNotificationApplicative, GenreContexte),
          KV_CHAMP(TypeNetContexteNotificationApplicative, IdentContexte), KV_CHAMP(TypeNetContexteNotificationApplicative, Info))

class TXiNotificationApplicativeCP_Base : public TXiClientServeur<TypeNotificationApplicativeCP>
{
public:
  TXiNotificationApplicativeCP_Base();
  // Gives the inherited Lire a public name for this row type; the returned bool is that of Lire.
  bool LireNotification(std::uint32_t ANumero, TypeNotificationApplicativeCP& ALigne) const { return Lire(ANumero, ALigne); }
};

class TXiNotificationApplicativeCP : public TXiNotificationApplicativeCP_Base
{
};

// Adds nothing to its parents, but this is the type by which the factories look the table up in
// the base and which the target and context tables take as their link.
class TXiNotificationApplicative : public TXiNotificationApplicativeCP
{
};

class TXiCibleNotificationApplicative_Base : public TXiClientServeur<TypeCibleNotificationApplicative>
{
public:
  // Both tables are kept as plain pointers for the references and for the codec's lookups, so they
  // must exist before this table is built.
  TXiCibleNotificationApplicative_Base(TXiNotificationApplicative* ANotifications, TXiUtilisateur* AUtilisateurs);
  // Declares the notification and user numbers as references into their two tables, after the
  // inherited declarations.
  void DeclarerReferencements(std::int32_t APosition) override;
  bool LireCible(std::uint32_t ANumero, TypeCibleNotificationApplicative& ALigne) const { return Lire(ANumero, ALigne); }
  TXiNotificationApplicative* Notifications() const { return FNotifications; }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }

private:
  // Not owned: this class releases neither pointer, so both tables have to live as long as this
  // one is in use.
  TXiNotificationApplicative* FNotifications;
  TXiUtilisateur* FUtilisateurs;
};

class TXiCibleNotificationApplicative : public TXiCibleNotificationApplicative_Base
{
public:
  using TXiCibleNotificationApplicative_Base::TXiCibleNotificationApplicative_Base;
};

class TXiContexteNotificationApplicative_Base : public TXiClientServeur<TypeContexteNotificationApplicative>
{
public:
  // The user table is taken because a user is the one kind of object a context can name so far,
  // not because each context belongs to a user.
  TXiContexteNotificationApplicative_Base(TXiNotificationApplicative* ANotifications, TXiUtilisateur* AUtilisateurs);
  // The context's number points into the table the base binds to its genre.
  void DeclarerReferencements(std::int32_t APosition) override;
  bool LireContexte(std::uint32_t ANumero, TypeContexteNotificationApplicative& ALigne) const { return Lire(ANumero, ALigne); }
  TXiNotificationApplicative* Notifications() const { return FNotifications; }
  // The table of that genre's objects; nullptr for an unknown genre.
  TXiClientServeur_* TableContextes(TypeGenreContexteNotifApp AGenre) const;

private:
  TXiNotificationApplicative* FNotifications;
  // Reached only through TableContextes, with no accessor of its own as in the target table.
  TXiUtilisateur* FUtilisateurs;
};

class TXiContexteNotificationApplicative : public TXiContexteNotificationApplicative_Base
{
public:
  using TXiContexteNotificationApplicative_Base::TXiContexteNotificationApplicative_Base;
};

// Codec of the current layout. It needs no constructor of its own, since a notification points to
// no other table and nothing beyond the base class's data has to be kept.
class TNetNotificationApplicativeUTI : public TNetXiBaseUtilisateursType<TypeNotificationApplicativeCP, TypeNetNotificationApplicative>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  TRef<IResultat> LireArticleNet(const TypeNetNotificationApplicative& ANet, TypeNotificationApplicativeCP& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeNotificationApplicativeCP& AArticle, TypeNetNotificationApplicative& ANet, std::int32_t,
                                   std::uint32_t) override;
};

// Read only: bases are written in today's layout.
class TNetNotificationApplicativeUTIAvant_8_0_6
    : public TNetXiBaseUtilisateursType<TypeNotificationApplicativeCP, TypeNetNotificationApplicativeAvant_8_0_6>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  // No writing counterpart is overridden, so an attempt to store a row in this layout ends in the
  // read-only error of the base class.
  TRef<IResultat> LireArticleNet(const TypeNetNotificationApplicativeAvant_8_0_6& ANet, TypeNotificationApplicativeCP& AArticle,
                                 std::int32_t) override;
};

class TNetCibleNotificationApplicative
    : public TNetXiBaseUtilisateursType<TypeCibleNotificationApplicative, TypeNetCibleNotificationApplicative>
{
public:
  // Declared here, not inherited, because the codec must keep ATable under its exact type: the
  // base class takes it as a TXiClientServeur_*, which has no access to Notifications() or
  // Utilisateurs().
  TNetCibleNotificationApplicative(TNetBase* ANetBase, TXiCibleNotificationApplicative* ATable, std::string ANom,
                                   std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Turns the two stored Idents into row numbers; the result carries what the lookups reported.
  TRef<IResultat> LireArticleNet(const TypeNetCibleNotificationApplicative& ANet, TypeCibleNotificationApplicative& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeCibleNotificationApplicative& AArticle, TypeNetCibleNotificationApplicative& ANet,
                                   std::int32_t, std::uint32_t) override;

private:
  // The same table as the one given to the base class. It is null when the net base has no BaseXi,
  // so test it before each use.
  TXiCibleNotificationApplicative* FCibles;
};

class TNetContexteNotificationApplicative
    : public TNetXiBaseUtilisateursType<TypeContexteNotificationApplicative, TypeNetContexteNotificationApplicative>
{
public:
  TNetContexteNotificationApplicative(TNetBase* ANetBase, TXiContexteNotificationApplicative* ATable, std::string ANom,
                                      std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                      TypeInfosArticle AInfosArticle);

protected:
  // Resolves the context's Ident in the table of the stored genre and the notification's Ident in
  // the notification table.
  TRef<IResultat> LireArticleNet(const TypeNetContexteNotificationApplicative& ANet, TypeContexteNotificationApplicative& AArticle,
                                 std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeContexteNotificationApplicative& AArticle, TypeNetContexteNotificationApplicative& ANet,
                                   std::int32_t, std::uint32_t) override;

private:
  // Gives access to TableContextes, which the generic table type lacks; may be null like the
  // target codec's pointer.
  TXiContexteNotificationApplicative* FContextes;
};

// Holds no state: the description is rebuilt on each call, and the choice between the two codecs
// depends only on the version of ANetBase.
struct TInstanciateurNotificationApplicative
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
// Targets and contexts exist from stored version 8.0.0.0 on.
struct TInstanciateurCibleNotificationApplicative
{
  // Returns nullptr for an older base, with no codec registered, so the result must be tested
  // before use.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurContexteNotificationApplicative
{
  // The same null result applies here. The returned codec is already registered in ANetBase, so
  // the caller must not register it again.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
