// Sending mail on behalf of the base's users: the sender accounts (a named account
// with its address and recovery key, possibly shared) and, for one user of the base
// or of a data server on one data server, which account sends, the reply address and
// the sending options. The relay keeps and passes them on; it sends no mail.
#pragma once

#include <cstdint>

#include "framework/database/net/NetChaineChiffree.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "relay/users/NetXiBaseUtilisateurs.h"
#include "relay/users/UtilisateursServeursDonnees.h"

// Names are enough here, as the header only holds and returns pointers to these tables.
class TXiServeurDonnees;
class TXiUtilisateur;

// An account as held in memory. Adding a field means changing this struct, its stored twin, both
// KV_RECORD lists and the two conversions of TNetCompteExpediteur.
struct TypeCompteExpediteur
{
  // Copied unchanged in both directions; it is what the stored options rows use to name this
  // account.
  std::uint32_t Ident = 0;
  TypeLoginChiffre Nom;
  // Also the index key of the table, which names the field by this spelling.
  TypeChaineChiffree Adresse;
  TypeChaineChiffree CleRecuperation;
  bool EstPartage = false;
};
KV_RECORD(TypeCompteExpediteur, KV_CHAMP(TypeCompteExpediteur, Ident), KV_CHAMP(TypeCompteExpediteur, Nom),
          KV_CHAMP(TypeCompteExpediteur, Adresse), KV_CHAMP(TypeCompteExpediteur, CleRecuperation),
          KV_CHAMP(TypeCompteExpediteur, EstPartage))

struct TypeNetCompteExpediteur
{
  std::uint32_t Ident = 0;
  TypeLoginChiffre Nom;
  // The stored form of an encrypted text; turning it back into the memory form takes the cipher of
  // the article's information.
  TypeNetChaineChiffree Adresse;
  TypeNetChaineChiffree CleRecuperation;
  bool EstPartage = false;
};
KV_RECORD(TypeNetCompteExpediteur, KV_CHAMP(TypeNetCompteExpediteur, Ident), KV_CHAMP(TypeNetCompteExpediteur, Nom),
          KV_CHAMP(TypeNetCompteExpediteur, Adresse), KV_CHAMP(TypeNetCompteExpediteur, CleRecuperation),
          KV_CHAMP(TypeNetCompteExpediteur, EstPartage))

struct TypeInformationsExpediteur
{
  // Identifies the row in its stored section, whereas the Numero fields below are places in the
  // tables in memory.
  std::uint32_t Ident = 0;
  std::uint32_t NumeroUtilisateur = 0;  // in the table of GenreUtilisateur; 0: no user
  TypeChaineChiffree AdresseReponse;
  // Becomes IdentCompteExpediteur when stored. An account is expected here, while the user may be
  // absent.
  std::uint32_t NumeroCompteExpediteur = 0;
  // False in a bare struct but true after Defaut, so a new row should go through Defaut to get the
  // table's defaults.
  bool TousEnCopieCachee = false;
  bool EnvoyerSurLeServeur = false;
  // This flag and the next are carried between memory and storage as they are; the conversions
  // draw nothing from them.
  bool Utilise = false;
  bool AUneQuestionSecrete = false;
  // Part of the row's key, so the same user and account can have different options on another data
  // server.
  std::uint32_t NumeroServeurDonnees = 0;
  // Says which table NumeroUtilisateur points into; the two must be changed together, or the
  // number designates another person.
  TypeGenreUtilisateur GenreUtilisateur = GU_BaseUti;
};
KV_RECORD(TypeInformationsExpediteur, KV_CHAMP(TypeInformationsExpediteur, Ident), KV_CHAMP(TypeInformationsExpediteur, NumeroUtilisateur),
          KV_CHAMP(TypeInformationsExpediteur, AdresseReponse), KV_CHAMP(TypeInformationsExpediteur, NumeroCompteExpediteur),
          KV_CHAMP(TypeInformationsExpediteur, TousEnCopieCachee), KV_CHAMP(TypeInformationsExpediteur, EnvoyerSurLeServeur),
          KV_CHAMP(TypeInformationsExpediteur, Utilise), KV_CHAMP(TypeInformationsExpediteur, AUneQuestionSecrete),
          KV_CHAMP(TypeInformationsExpediteur, NumeroServeurDonnees), KV_CHAMP(TypeInformationsExpediteur, GenreUtilisateur))

struct TypeNetInformationsExpediteur
{
  // The fields match those of the row in memory, except that the three links are Idents and the
  // reply address is in its stored form.
  std::uint32_t Ident = 0;
  std::uint32_t IdentUtilisateur = 0;  // 0: no user
  TypeNetChaineChiffree AdresseReponse;
  // Looked up in the account table on reading, to give NumeroCompteExpediteur.
  std::uint32_t IdentCompteExpediteur = 0;
  bool TousEnCopieCachee = false;
  bool EnvoyerSurLeServeur = false;
  bool Utilise = false;
  bool AUneQuestionSecrete = false;
  std::uint32_t IdentServeurDonnees = 0;
  // Stored as it is, because the reader needs it to choose the table before it can translate
  // IdentUtilisateur.
  TypeGenreUtilisateur GenreUtilisateur = GU_BaseUti;
};
KV_RECORD(TypeNetInformationsExpediteur, KV_CHAMP(TypeNetInformationsExpediteur, Ident),
          KV_CHAMP(TypeNetInformationsExpediteur, IdentUtilisateur), KV_CHAMP(TypeNetInformationsExpediteur, AdresseReponse),
          KV_CHAMP(TypeNetInformationsExpediteur, IdentCompteExpediteur), KV_CHAMP(TypeNetInformationsExpediteur, TousEnCopieCachee),
          KV_CHAMP(TypeNetInformationsExpediteur, EnvoyerSurLeServeur), KV_CHAMP(TypeNetInformationsExpediteur, Utilise),
          KV_CHAMP(TypeNetInformationsExpediteur, AUneQuestionSecrete), KV_CHAMP(TypeNetInformationsExpediteur, IdentServeurDonnees),
          KV_CHAMP(TypeNetInformationsExpediteur, GenreUtilisateur))

class TXiCompteExpediteur_Base : public TXiClientServeur<TypeCompteExpediteur>
{
public:
  TXiCompteExpediteur_Base();
  // Gives the inherited Lire a name of its own and hands its answer back; test it before using
  // ALigne.
  bool LireCompteExpediteur(std::uint32_t ANumero, TypeCompteExpediteur& ALigne) const { return Lire(ANumero, ALigne); }
};

// Adds nothing to its base, but this is the type under which the instantiator asks the base for
// the table.
class TXiCompteExpediteur : public TXiCompteExpediteur_Base
{
};

// The options table. Besides its rows it holds the tables these point into, so that the codec can
// reach them through it when it translates links.
class TXiInformationsExpediteur_Base : public TXiClientServeur<TypeInformationsExpediteur>
{
public:
  // The order matters to callers: accounts, data servers, users of the base, then users of the
  // data servers.
  TXiInformationsExpediteur_Base(TXiCompteExpediteur* AComptes, TXiServeurDonnees* AServeurs, TXiUtilisateur* AUtilisateurs,
                                 TXiUtilisateurServeurDonnees* AUtilisateursServeurs);
  // The user's number points into the table the base binds to the row's genre.
  void DeclarerReferencements(std::int32_t APosition) override;
  bool LireInformationsExpediteur(std::uint32_t ANumero, TypeInformationsExpediteur& ALigne) const { return Lire(ANumero, ALigne); }

  // This accessor and the next serve both conversions, which pass the table on to find a number or
  // an Ident.
  TXiCompteExpediteur* Comptes() const { return FComptes; }
  TXiServeurDonnees* ServeursDonnees() const { return FServeurs; }
  // The table of that genre's users; nullptr for an unknown genre.
  TXiClientServeur_* TableUtilisateurs(TypeGenreUtilisateur AGenre) const;

private:
  // The four tables are borrowed: nothing here deletes them.
  TXiCompteExpediteur* FComptes;
  TXiServeurDonnees* FServeurs;
  TXiUtilisateur* FUtilisateurs;
  TXiUtilisateurServeurDonnees* FUtilisateursServeurs;
};

// Takes over the base's constructor and adds only the default contents of a row.
class TXiInformationsExpediteur : public TXiInformationsExpediteur_Base
{
public:
  using TXiInformationsExpediteur_Base::TXiInformationsExpediteur_Base;
  // Every recipient in blind copy, sent from the server.
  void Defaut(TypeInformationsExpediteur& AContenu) override;
};

// Needs no table besides its own, so the inherited constructor is enough.
class TNetCompteExpediteur : public TNetXiBaseUtilisateursType<TypeCompteExpediteur, TypeNetCompteExpediteur>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  // From the stored form to memory; this is the direction that needs the cipher.
  TRef<IResultat> LireArticleNet(const TypeNetCompteExpediteur& ANet, TypeCompteExpediteur& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeCompteExpediteur& AArticle, TypeNetCompteExpediteur& ANet, std::int32_t,
                                   std::uint32_t) override;
};

// Unlike the accounts' codec it has to translate links, which is why it keeps a typed pointer to
// its table.
class TNetInformationsExpediteur : public TNetXiBaseUtilisateursType<TypeInformationsExpediteur, TypeNetInformationsExpediteur>
{
public:
  TNetInformationsExpediteur(TNetBase* ANetBase, TXiInformationsExpediteur* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                             std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Returns the error gathered over the three links, if there is one; the plain fields are copied
  // in any case.
  TRef<IResultat> LireArticleNet(const TypeNetInformationsExpediteur& ANet, TypeInformationsExpediteur& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeInformationsExpediteur& AArticle, TypeNetInformationsExpediteur& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // The same table as the one given to the base class, with its type kept so that Comptes and its
  // like can be called. Null when the base has no BaseXi.
  TXiInformationsExpediteur* FInformations;
};

// Holds no state: a type with a single static function that builds the section.
struct TInstanciateurCompteExpediteur
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
// The counterpart for the options rows, with the same signature as the accounts' one.
struct TInstanciateurInformationsExpediteur
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
