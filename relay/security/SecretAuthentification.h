// A user's login and password secret, the double-authentication state and the
// account-securing records exchanged at login. The password is never kept in clear:
// only its salted SHA-256 digest (an older secret, salted by MD5 of "ident-password", is
// converted), and the initial password enciphered until it is masked. The service
// client's credentials converter is registered here under IConvertisseurSecretServiceNTClient.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/I_ParametresConnexionServiceNTClient.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeInfo.h"
#include "framework/database/net/NetChaineChiffree.h"
#include "framework/transport/Type_ChaineChiffree.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "framework/administration/Type_OptionsGenerationMotDePasse.h"

class IChiffreurBase;

// Five U+25CC: what a masked initial password shows.
inline constexpr const char* cMotDePasseMasque = "\u25CC\u25CC\u25CC\u25CC\u25CC";

// The status of the password held in the secret. A new TypeSecretAuthentification starts at
// SMDP_Initial.
KV_ENUM(TypeStatutMotDePasse, std::uint8_t, SMDP_Initial, SMDP_Personnalise, SMDP_ForcerModif, SMDP_PersonnaliseProjete)

struct TypeSecretAuthentification
{
  TypeStatutMotDePasse StatutMDP_ = SMDP_Initial;
  // Goes with Alea_: a digest can only be compared with one computed from the same salt, so the
  // two have to change together.
  TypeMotDePasseChiffre EmpreinteNumerique_;
  // The salt, hashed ahead of the password. Losing or replacing it alone makes EmpreinteNumerique_
  // impossible to match, even with the right password.
  TypeMotDePasseChiffre Alea_;
  TDateTime DateModif_;
  // Enciphered rather than hashed, so it can be given back until it is masked. Once masked it no
  // longer holds a password that can be used to log in.
  TypeMotDePasseChiffre MotDePasseInitial_;
  TypeLoginChiffre Login;

  void Initialiser();
  // AMDPTemporaire and ADateModif do not enter the secret: the change is dated now.
  void Convertir(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasseChiffre, bool AMasquerMDP,
                 bool AMDPTemporaire, TDateTime ADateModif, std::uint32_t AIdentPourAlea);
  bool EstUnMotDePassePersonnalise() const;
  bool EstUnMotDePasseNonVide() const;
  // The exact opposite of EstUnMotDePasseNonVide, so what counts as empty is decided in that one
  // method.
  bool EstUnMotDePasseVide() const { return !EstUnMotDePasseNonVide(); }
  // Returned by value: the caller works on its own copy and cannot alter the secret. To check a
  // typed password, pass GetAlea() to CalculerEmpreinteMotDePasse with the same normalisation
  // choice as when the digest was made, then compare the results.
  TypeMotDePasseChiffre GetEmpreinteNumerique() const { return EmpreinteNumerique_; }
  TypeMotDePasseChiffre GetAlea() const { return Alea_; }
  TCompareOptions GetModeComparaisonMotDePasse() const;
  // SHA-256 of salt then password (normalised without case and accents when asked),
  // 64 upper-case hexadecimal digits.
  static TypeMotDePasseChiffre CalculerEmpreinteMotDePasse(const TypeMotDePasseChiffre& AMotDePasse,
                                                           const TypeMotDePasseChiffre& AAlea, bool ANormaliser);
};
// Names all six fields in their order of declaration. A field added to the structure has to be
// added here too, or whatever works from this list will not know it.
KV_RECORD(TypeSecretAuthentification, KV_CHAMP(TypeSecretAuthentification, StatutMDP_),
          KV_CHAMP(TypeSecretAuthentification, EmpreinteNumerique_), KV_CHAMP(TypeSecretAuthentification, Alea_),
          KV_CHAMP(TypeSecretAuthentification, DateModif_), KV_CHAMP(TypeSecretAuthentification, MotDePasseInitial_),
          KV_CHAMP(TypeSecretAuthentification, Login))

KV_ENUM(TypeModeGestionDoubleAuthentification, std::uint8_t, MGDA_PasEncoreChoisi, MGDA_Inactive, MGDA_NotificationSeulement,
        MGDA_SaisieCodePIN)
using TypeModesGestionDoubleAuthentification = TEnsemble<TypeModeGestionDoubleAuthentification>;

// The working form of the double-authentication state. TypeNetGestionDoubleAuthentification
// carries the same five values in its own string type, and its Depuis and Deserialiser convert
// between the two with a cipher.
struct TypeGestionDoubleAuthentification
{
  TypeChaineChiffreeSensible Alea_;
  TDateTime DateModif_;
  bool Temporaire_ = false;
  // MGDA_PasEncoreChoisi is a value apart from MGDA_Inactive, so a state where nothing has been
  // chosen can be told from one where the mode is inactive.
  TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
  TypeChaineChiffreeSensible EmpreinteCodePIN;

  // Assigns a fresh object, so every field returns to its own initialiser: Mode to
  // MGDA_PasEncoreChoisi and Temporaire_ to false. A new field is reset as well, without a change
  // here.
  void Initialiser() { *this = TypeGestionDoubleAuthentification(); }
};
// The names and the order differ from those of the Net record: Alea_ here is Alea there, and Mode
// is fourth here but first there. The two lists are therefore not interchangeable.
KV_RECORD(TypeGestionDoubleAuthentification, KV_CHAMP(TypeGestionDoubleAuthentification, Alea_),
          KV_CHAMP(TypeGestionDoubleAuthentification, DateModif_), KV_CHAMP(TypeGestionDoubleAuthentification, Temporaire_),
          KV_CHAMP(TypeGestionDoubleAuthentification, Mode), KV_CHAMP(TypeGestionDoubleAuthentification, EmpreinteCodePIN))

struct TypeNetGestionDoubleAuthentification
{
  TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
  // Held in the Net string type, so it is not to be copied straight into Alea_: both conversions
  // take an IChiffreurBase for this.
  TypeNetChaineChiffreeSensible Alea;
  TypeNetChaineChiffreeSensible EmpreinteCodePIN;
  TDateTime DateModif;
  bool Temporaire = false;

  // ASensibiliteAvant: the sensitivity the values were stored under.
  TypeGestionDoubleAuthentification Deserialiser(IChiffreurBase* AChiffreurBase, TypeSensibiliteDonnees ASensibiliteAvant) const;
  // The way back from Deserialiser. It takes no sensitivity, whereas Deserialiser has to be told
  // the one under which the values were stored.
  static TypeNetGestionDoubleAuthentification Depuis(const TypeGestionDoubleAuthentification& AValeur,
                                                     IChiffreurBase* AChiffreurBase);
};
KV_RECORD(TypeNetGestionDoubleAuthentification, KV_CHAMP(TypeNetGestionDoubleAuthentification, Mode),
          KV_CHAMP(TypeNetGestionDoubleAuthentification, Alea), KV_CHAMP(TypeNetGestionDoubleAuthentification, EmpreinteCodePIN),
          KV_CHAMP(TypeNetGestionDoubleAuthentification, DateModif), KV_CHAMP(TypeNetGestionDoubleAuthentification, Temporaire))

struct TypeNetGestionDoubleAuthentificationAvantPINTemporaire
{
  // The shape used before the temporary PIN flag: the fields of
  // TypeNetGestionDoubleAuthentification in the same order, without Temporaire. Adding a field
  // here would stop it from describing that older form.
  TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
  TypeNetChaineChiffreeSensible Alea;
  TypeNetChaineChiffreeSensible EmpreinteCodePIN;
  TDateTime DateModif;

  // Gives the current working type, so callers handle a single type whichever form was read.
  // Unlike the current form's method, it takes no earlier sensitivity.
  TypeGestionDoubleAuthentification Deserialiser(IChiffreurBase* AChiffreurBase) const;
};
KV_RECORD(TypeNetGestionDoubleAuthentificationAvantPINTemporaire,
          KV_CHAMP(TypeNetGestionDoubleAuthentificationAvantPINTemporaire, Mode),
          KV_CHAMP(TypeNetGestionDoubleAuthentificationAvantPINTemporaire, Alea),
          KV_CHAMP(TypeNetGestionDoubleAuthentificationAvantPINTemporaire, EmpreinteCodePIN),
          KV_CHAMP(TypeNetGestionDoubleAuthentificationAvantPINTemporaire, DateModif))

// Set conversions: only the bits of the enumeration's values are kept both ways.
struct TMethodesModesGestionDoubleAuthentification
{
  // The four modes take bits 0 to 3. A set of MGDA_Inactive (1) and MGDA_SaisieCodePIN (3) gives 2
  // + 8 = 10, so reordering the enumeration would change what an existing number means.
  static std::uint32_t EnsembleEnCardinal(TypeModesGestionDoubleAuthentification AVal);
  // Bits beyond the four modes are dropped: 255 comes back as the full set, which is 15, and 16 as
  // the empty set.
  static TypeModesGestionDoubleAuthentification CardinalEnEnsemble(std::uint32_t AVal);
};

// Six actions, numbered 0 to 5. ActionAFaire accepts nothing above 7, so only two more can be
// added before that limit has to move.
KV_ENUM(TypeActionIHMSecurisationCompte, std::uint8_t, AIHMSC_PersonnalisationMotDePasse, AIHMSC_ChoixStrategie,
        AIHMSC_ChoixCodePINetSource, AIHMSC_SaisieCodePINetSource, AIHMSC_ReinitCodePINetSource,
        AIHMSC_SaisieSourcePourNotifSeulement)
using TypeActionsIHMSecurisationCompte = TEnsemble<TypeActionIHMSecurisationCompte>;
KV_ENUM(TypeGenreSourceConnexion, std::uint8_t, GSC_ClientLourd, GSC_ApplicationMobile, GSC_Navigateur)
KV_ENUM(TypeContexteBaseClient, std::uint8_t, CBC_BaseClient, CBC_AuthentificationParTokenSAV)
using TypesContexteBaseClient = TEnsemble<TypeContexteBaseClient>;
// There is no value for "no reason", and the first one is the default in
// TypeInfosSecurisationCompte. The reason therefore means something only when the actions include
// AIHMSC_PersonnalisationMotDePasse.
KV_ENUM(TypeRaisonPersonnalisationMotDePasse, std::uint8_t, RPMDP_MdpInitial, RPMDP_ForcerPersonnalisation, RPMDP_Expiration)

struct TypeInfosSecurisationCompte
{
  TypeLoginChiffre FLogin;
  std::string FNom;
  // A plain string, like FNom, while the login is enciphered: only the occulted form of the
  // address belongs here.
  std::string FEmailOcculte;
  // What remains to be asked of the user. The empty set means that nothing is required, which is
  // what AuMoinsUneActionEstNecessaire tests.
  TypeActionsIHMSecurisationCompte FActions;
  TypeRaisonPersonnalisationMotDePasse FRaisonPersoMDP = RPMDP_MdpInitial;
  bool FReInitCodePINPossible = false;
  TypeMotDePasseChiffre FMotDePassePersonnalise;
  TypeModeGestionDoubleAuthentification FModeChoisi = MGDA_PasEncoreChoisi;
  TypeMotDePasseChiffre FCodePIN;
  TypeMotDePasseChiffre FCodeReinitPIN;
  TypeGenreSourceConnexion FGenreSourceConnexion = GSC_ClientLourd;
  TypeMotDePasseChiffre FIdentifiantSysteme;
  TypeMotDePasseChiffre FLibelleSysteme;
  // Kept apart from FLibelleSysteme: AffecterValeursSystemes receives the system's label but not
  // this one.
  TypeMotDePasseChiffre FLibelleSaisi;
  bool FAvecEnregistrementSource = false;
  bool FChangementStrategieImpose = false;
  TypeMotDePasseChiffre FJetonReconnexionDoubleAuth;

  // Actions above 7 are never to do.
  bool ActionAFaire(TypeActionIHMSecurisationCompte AAction) const;
  bool AuMoinsUneActionEstNecessaire() const { return !FActions.EstVide(); }
  // Takes the kind of source, its identifier and its label together, so that the three describe
  // the same source.
  void AffecterValeursSystemes(TypeGenreSourceConnexion AGenre, const TypeMotDePasseChiffre& AIdentifiantSysteme,
                               const TypeMotDePasseChiffre& ALibelleSysteme);
};
// All seventeen fields are listed, in the order of declaration; keep both in step when one is
// added.
KV_RECORD(TypeInfosSecurisationCompte, KV_CHAMP(TypeInfosSecurisationCompte, FLogin), KV_CHAMP(TypeInfosSecurisationCompte, FNom),
          KV_CHAMP(TypeInfosSecurisationCompte, FEmailOcculte), KV_CHAMP(TypeInfosSecurisationCompte, FActions),
          KV_CHAMP(TypeInfosSecurisationCompte, FRaisonPersoMDP), KV_CHAMP(TypeInfosSecurisationCompte, FReInitCodePINPossible),
          KV_CHAMP(TypeInfosSecurisationCompte, FMotDePassePersonnalise), KV_CHAMP(TypeInfosSecurisationCompte, FModeChoisi),
          KV_CHAMP(TypeInfosSecurisationCompte, FCodePIN), KV_CHAMP(TypeInfosSecurisationCompte, FCodeReinitPIN),
          KV_CHAMP(TypeInfosSecurisationCompte, FGenreSourceConnexion),
          KV_CHAMP(TypeInfosSecurisationCompte, FIdentifiantSysteme), KV_CHAMP(TypeInfosSecurisationCompte, FLibelleSysteme),
          KV_CHAMP(TypeInfosSecurisationCompte, FLibelleSaisi), KV_CHAMP(TypeInfosSecurisationCompte, FAvecEnregistrementSource),
          KV_CHAMP(TypeInfosSecurisationCompte, FChangementStrategieImpose),
          KV_CHAMP(TypeInfosSecurisationCompte, FJetonReconnexionDoubleAuth))

struct TypeInfosIHMSecurisationCompte
{
  TypeInfosSecurisationCompte Infos;
  // The modes on offer, a set, whereas Infos.FModeChoisi holds the single mode chosen.
  TypeModesGestionDoubleAuthentification ModesPossibles;
  std::int32_t TailleMinMotDePasse = 0;
  TypeOptionsGenerationMotDePasse OptionsMotDePasse;
  TypesContexteBaseClient ContextesBaseClient;
  TBytes DefiPosteEmploye;
};
KV_RECORD(TypeInfosIHMSecurisationCompte, KV_CHAMP(TypeInfosIHMSecurisationCompte, Infos),
          KV_CHAMP(TypeInfosIHMSecurisationCompte, ModesPossibles), KV_CHAMP(TypeInfosIHMSecurisationCompte, TailleMinMotDePasse),
          KV_CHAMP(TypeInfosIHMSecurisationCompte, OptionsMotDePasse),
          KV_CHAMP(TypeInfosIHMSecurisationCompte, ContextesBaseClient),
          KV_CHAMP(TypeInfosIHMSecurisationCompte, DefiPosteEmploye))

struct TypeIdentifiantsSourceConnexion
{
  TypeGenreSourceConnexion FGenreSourceConnexion = GSC_ClientLourd;
  TypeMotDePasseChiffre FIdentifiantSysteme;
  // Earlier identifiers of the same source, kept beside the current one in FIdentifiantSysteme
  // rather than mixed with it.
  std::vector<TypeMotDePasseChiffre> FAnciensIdentifiantsSysteme;
  TypeMotDePasseChiffre FLibelleSysteme;
  TypeMotDePasseChiffre FJetonReconnexionDoubleAuth;

  // The earlier identifiers are taken by value, so a caller that no longer needs its vector can
  // move it in. The reconnection token is not a parameter: AffecterJetonReconnexionDoubleAuth
  // supplies it.
  static TypeIdentifiantsSourceConnexion Create(TypeGenreSourceConnexion AGenre, const TypeMotDePasseChiffre& AIdentifiantSysteme,
                                                std::vector<TypeMotDePasseChiffre> AAnciensIdentifiantsSysteme,
                                                const TypeMotDePasseChiffre& ALibelleSysteme);
  void AffecterJetonReconnexionDoubleAuth(const TypeMotDePasseChiffre& AJeton) { FJetonReconnexionDoubleAuth = AJeton; }
  void SupprimerJetonReconnexionDoubleAuth();
};
KV_RECORD(TypeIdentifiantsSourceConnexion, KV_CHAMP(TypeIdentifiantsSourceConnexion, FGenreSourceConnexion),
          KV_CHAMP(TypeIdentifiantsSourceConnexion, FIdentifiantSysteme),
          KV_CHAMP(TypeIdentifiantsSourceConnexion, FAnciensIdentifiantsSysteme),
          KV_CHAMP(TypeIdentifiantsSourceConnexion, FLibelleSysteme),
          KV_CHAMP(TypeIdentifiantsSourceConnexion, FJetonReconnexionDoubleAuth))

// The service credentials' converter: the secret built by Convertir (never masked,
// ident 0), answering the initial password it holds.
class TConvertisseurSecretServiceNTClient : public TObjetInterfacable, public virtual IConvertisseurSecretServiceNTClient
{
  KV_CLASSE(TConvertisseurSecretServiceNTClient, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurSecretServiceNTClient)
  TConvertisseurSecretServiceNTClient() : TObjetInterfacable(true) {}
  // ADateModif has no influence on the answer, because Convertir leaves its date out of the
  // secret. Without masking, the initial password is still there to be answered instead of the
  // five circles.
  std::string MotDePasseDuSecret(const std::string& ALogin, const std::string& AMotDePasse, TDateTime ADateModif) override;
};
