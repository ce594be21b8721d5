/*
 * Manages the users' table: lookups by login or name, rights and super administrator tests,
 * protected row numbers, and the conversion of rows to and from streams. Logins are matched
 * through an index that ignores case and accents, with a stricter check afterwards when the
 * caller's login asks for it. Personal texts stay enciphered in memory and are deciphered only by
 * the methods that return them as plain strings. The table adds an initial user number and a set
 * of protected numbers to the inherited state, so clearing and state copies must cover them. The
 * instantiator lists the older layouts and attaches version-dependent actions and converters.
 */
#include "relay/users/Utilisateurs.h"

#include "framework/core/Comparateurs.h"
#include "framework/core/NomPrenom.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/UtilisateursAnciens.h"

KV_CLASSE_IMPL(TRequetesVisuUtilisateur)
KV_CLASSE_IMPL(TRequetesUtilisateur)

namespace
{
// The looseness that the login index already provides; NumeroDepuisLogin compares a login's own
// mode with it to see whether a second check is needed.
const TCompareOptions cSansCasseNiAccents{coIgnoreCase, coIgnoreNonSpace};

// Adapts the typed login comparison to the untyped signature the field information expects. Both
// pointers must refer to TypeLoginChiffre values, which holds as it is installed on the login
// field alone.
std::int32_t ComparerLogins(const void* A, const void* B)
{
  return ComparerLoginsTableUtilisateurs(*static_cast<const TypeLoginChiffre*>(A), *static_cast<const TypeLoginChiffre*>(B));
}

// Trims spaces and control characters, that is bytes up to 32, from both ends. The unsigned cast
// matters: an accented letter's byte 0xC3 would be -61 as a signed char and would be trimmed too.
std::string Rogner(const std::string& A)
{
  // For " Ana " d stops at 1 and f at 4, so substr(1, 3) gives "Ana". With only blanks d reaches
  // the end, the second loop stops at once and the result is empty.
  std::size_t d = 0, f = A.size();
  while (d < f && static_cast<unsigned char>(A[d]) <= 32) ++d;
  while (f > d && static_cast<unsigned char>(A[f - 1]) <= 32) --f;
  return A.substr(d, f - d);
}

// Extends the inherited table state with the two members that TXiUtilisateur adds; CopierEtat
// fills and reads it.
struct TEtatXiUtilisateur : TEtatXiCS
{
  std::uint32_t NumeroUtilisateurInitial = 0;
  std::set<std::uint32_t> NumerosProteges;
};
}  // namespace

TXiUtilisateur_Base::TXiUtilisateur_Base(TXiPaysBU* APays, TXiRegionBU* ARegions, TXiVilleBU* AVilles)
    : FPays(APays), FRegions(ARegions), FVilles(AVilles)
{
  // Logins are ordered and matched without regard to case and non-spacing marks.
  GetInfosChamps()->GetInfoChamp("SecretAuthentification.Login")
      ->SetComparateur(TRef<IComparateurNonType>(NouveauRef<TComparateurNonTypeFoncComparaison>(&ComparerLogins).get()));
  // Created after the comparator has been set on the field, so that the index orders logins with
  // it from the start.
  FIndexLogin = &CreerIndex(true, {"SecretAuthentification.Login"}, 0);
  // Here too the closing argument is the position of the last field: 1 for two fields, 0 for the
  // single-field indexes.
  FIndexNomPrenom = &CreerIndex(true, {"Nom", "Prenom"}, 1);
  FIndexPays = &CreerIndex(false, {"NumeroPays"}, 0);
  FIndexRegion = &CreerIndex(false, {"NumeroRegion"}, 0);
  FIndexVille = &CreerIndex(false, {"NumeroVille"}, 0);
}

void TXiUtilisateur_Base::DeclarerReferencements(std::int32_t APosition)
{
  // Inherited references first, then the links to country, region and city.
  TXiClientServeur<TypeUtilisateur>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroPays", FPays, true);
  AjouterReferencementsSimples("NumeroRegion", FRegions, true);
  AjouterReferencementsSimples("NumeroVille", FVilles, true);
}

// Throws for an unknown number; the getters further down answer with an empty value instead.
TypeUtilisateur TXiUtilisateur_Base::Utilisateur(std::uint32_t ANumero) const
{
  TypeUtilisateur u;
  if (!Lire(ANumero, u)) throw EExceptionArticleInexistant(this, ANumero);
  return u;
}

// Searches on last and first name together; an empty first name is part of the key, not a
// wildcard.
std::uint32_t TXiUtilisateur_Base::NumeroDepuisNomPrenom(const std::string& ANom, const std::string& APrenom)
{
  TypeUtilisateur cle;
  cle.Nom = ANom;
  cle.Prenom = APrenom;
  return FIndexNomPrenom->PremierNumeroPourCle(cle, 0);
}

// The index finds a candidate regardless of case and accents. If the login asks for exactly that
// mode the candidate is final; otherwise MemeValeurQue must confirm it. With "Rene" stored and
// "RENE" searched, the index finds the row, and a stricter mode can still turn the answer into 0.
// Only the first candidate is examined.
std::uint32_t TXiUtilisateur_Base::NumeroDepuisLogin(const TypeLoginChiffre& ALogin)
{
  TypeUtilisateur cle;
  cle.SecretAuthentification.Login = ALogin;
  const std::uint32_t n = FIndexLogin->PremierNumeroPourCle(cle, 0);
  // Zero means no match, and it has to be returned before the row is fetched.
  if (n == 0 || ALogin.FModeComparaison == cSansCasseNiAccents) return n;
  const TypeUtilisateur* u = Ligne(n);
  return u && u->SecretAuthentification.Login.MemeValeurQue(ALogin) ? n : 0;
}

// The comparison mode is the one Create gives to the login, and it decides whether the stricter
// check applies.
std::uint32_t TXiUtilisateur_Base::NumeroDepuisLoginEnClair(const std::string& ALogin)
{
  return NumeroDepuisLogin(TypeLoginChiffre::Create(ALogin));
}

// An unknown number yields an empty login rather than an exception, so a caller that must tell the
// two apart has to check the row itself.
TypeLoginChiffre TXiUtilisateur_Base::GetLogin(std::uint32_t ANumero) const
{
  const TypeUtilisateur* u = Ligne(ANumero);
  return u ? u->SecretAuthentification.Login : TypeLoginChiffre::Create("");
}

// Returns the digital fingerprint of the secret, or an empty value for an unknown number.
TypeMotDePasseChiffre TXiUtilisateur_Base::GetEmpreinteMotDePasse(std::uint32_t ANumero) const
{
  const TypeUtilisateur* u = Ligne(ANumero);
  return u ? u->SecretAuthentification.GetEmpreinteNumerique() : TypeMotDePasseChiffre::Create("");
}

// Label for display. An unknown user gives an empty text.
std::string TXiUtilisateur_Base::GetLibelle(std::uint32_t ANumero, std::uint8_t AFormat)
{
  const TypeUtilisateur* u = Ligne(ANumero);
  if (!u) return {};
  // The test is on the last name alone: a user with only a first name is shown by login, in clear.
  if (u->Nom.empty()) return u->SecretAuthentification.Login.Valeur();
  return FormaterNomPrenom(u->Nom, {u->Prenom}, 0, u->Prenom, u->Civilite, AFormat);
}

// Deciphers on each call and returns plain text, so the result should not be kept longer than
// needed.
std::string TXiUtilisateur_Base::GetEmail(std::uint32_t ANumero)
{
  const TypeUtilisateur* u = Ligne(ANumero);
  return u ? DechiffrerChaine(u->Email, SD_Normale) : std::string();
}

bool TXiUtilisateur_Base::EstAdminPotentiel(std::uint32_t ANumero) const
{
  const TypeUtilisateur* u = Ligne(ANumero);
  return u && u->FonctionsUtilisateur.Contient(FU_AdminBasePotentiel);
}

// Takes the record itself, so it also works on a row not yet stored; TRequetesUtilisateur offers
// the same test by number.
bool TXiUtilisateur_Base::EstSuperAdministrateur(const TypeUtilisateur& AUtilisateur)
{
  return AUtilisateur.FonctionsUtilisateur.Contient(FU_SuperAdministrateur);
}

bool TXiUtilisateur_Base::EstConnexionInterdite(const TypeUtilisateur& AUtilisateur)
{
  return AUtilisateur.CaracteristiquesUtilisateur.Contient(CU_ConnexionInterdite);
}

// Returns the first user holding the function in the order of ListeNumeros, or 0 if nobody does.
std::uint32_t TXiUtilisateur_Base::PremierUtilisateurAvecFonction(TypeFonctionUtilisateur AFonction) const
{
  // Values past FU_SPRHistorique are turned away before they are used to query the sets.
  if (static_cast<std::uint32_t>(AFonction) > FU_SPRHistorique) return 0;
  for (std::uint32_t n : ListeNumeros())
    if (Ligne(n)->FonctionsUtilisateur.Contient(AFonction)) return n;
  return 0;
}

// Active means that three conditions hold together: super administrator, connection not forbidden,
// and a password that is not empty.
std::vector<std::uint32_t> TXiUtilisateur_Base::ListeSuperAdministrateursActifs() const
{
  std::vector<std::uint32_t> r;
  for (std::uint32_t n : ListeNumeros())
  {
    const TypeUtilisateur& u = *Ligne(n);
    if (EstSuperAdministrateur(u) && !EstConnexionInterdite(u) && u.SecretAuthentification.EstUnMotDePasseNonVide())
      r.push_back(n);
  }
  return r;
}

// Same conditions as the list above, except that a user whose connection is forbidden still counts
// when the argument is false. Stops at the first match.
bool TXiUtilisateur_Base::ExisteSuperAdministrateur(bool AExclureConnexionInterdite) const
{
  for (std::uint32_t n : ListeNumeros())
  {
    const TypeUtilisateur& u = *Ligne(n);
    if (!EstSuperAdministrateur(u) || !u.SecretAuthentification.EstUnMotDePasseNonVide()) continue;
    if (AExclureConnexionInterdite && EstConnexionInterdite(u)) continue;
    return true;
  }
  return false;
}

// Protection can only narrow the inherited rule: a number must be accepted by the base class and
// be absent from the protected set. The second variant applies the same filter.
bool TXiUtilisateur::AutoriseNumero1(std::uint32_t ANumero)
{
  return TXiUtilisateur_Base::AutoriseNumero1(ANumero) && !FNumerosProteges.contains(ANumero);
}

bool TXiUtilisateur::AutoriseNumero2(std::uint32_t ANumero)
{
  return TXiUtilisateur_Base::AutoriseNumero2(ANumero) && !FNumerosProteges.contains(ANumero);
}

// The added members must be reset along with the rows; otherwise a number protected earlier, say
// 7, would still be refused in the emptied table.
void TXiUtilisateur::Vider()
{
  TXiUtilisateur_Base::Vider();
  FNumeroUtilisateurInitial = 0;
  FNumerosProteges.clear();
}

// Contents of a new user. The record is emptied before anything is initialised, since clearing
// later would undo the secrets' setup and the flags.
void TXiUtilisateur::Defaut(TypeUtilisateur& AContenu)
{
  ViderContenu(AContenu);
  AContenu.SecretAuthentification.Initialiser();
  AContenu.GestionDoubleAuthentification.Initialiser();
  AContenu.Synchronise = true;
  // Assigns the complete set, so a new user starts with exactly these two functions and is not a
  // super administrator.
  AContenu.FonctionsUtilisateur = {FU_UtilisateurBase, FU_AdminBasePotentiel};
}

void TXiUtilisateur::SetNumeroUtilisateurInitial(std::uint32_t ANumero)
{
  // The initial number belongs to the state that CopierEtat saves and restores, so the transaction
  // is activated before it changes.
  ActiverTransaction();
  FNumeroUtilisateurInitial = ANumero;
}

// Tells whether the protection is new: for number 12 the first call returns true, a second one
// false. The repeated call leaves before activating a transaction, as nothing would change.
bool TXiUtilisateur::ProtegerNumero(std::uint32_t ANumero)
{
  if (FNumerosProteges.contains(ANumero)) return false;
  ActiverTransaction();
  FNumerosProteges.insert(ANumero);
  return true;
}

// Must go on creating this exact type, because CopierEtat casts to it without a check.
std::unique_ptr<TEtatXi> TXiUtilisateur::CreerEtat() const { return std::make_unique<TEtatXiUtilisateur>(); }

// Copies in either direction: from the table to the state when AVersEtat is true, back to the
// table when false. The inherited part is handled first in both cases.
void TXiUtilisateur::CopierEtat(TEtatXi& AEtat, bool AVersEtat)
{
  TXiUtilisateur_Base::CopierEtat(AEtat, AVersEtat);
  auto& e = static_cast<TEtatXiUtilisateur&>(AEtat);
  if (AVersEtat)
  {
    // A member added to the table's state has to appear in both branches, or a restored table
    // would keep its later value.
    e.NumeroUtilisateurInitial = FNumeroUtilisateurInitial;
    e.NumerosProteges = FNumerosProteges;
  }
  else
  {
    FNumeroUtilisateurInitial = e.NumeroUtilisateurInitial;
    FNumerosProteges = e.NumerosProteges;
  }
}

// ---------------------------------------------------------------------------

TRequetesVisuUtilisateur::TRequetesVisuUtilisateur(TXiUtilisateur* AUtilisateurs, TXiVilleBU* AVilles, TXiRegionBU* ARegions,
                                                   TXiPaysBU* APays)
    : FUtilisateurs(AUtilisateurs), FVilles(AVilles), FRegions(ARegions), FPays(APays)
{
}

// Shared by the address getters: the member pointer selects which enciphered field is read. An
// unknown user gives an empty text.
std::string TRequetesVisuUtilisateur::Dechiffre(std::uint32_t ANumero, TypeChaineChiffree TypeUtilisateur::* AChamp)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  return u ? DechiffrerChaine(u->*AChamp, SD_Normale) : std::string();
}

// These getters differ only in the field they pass to Dechiffre.
std::string TRequetesVisuUtilisateur::GetAdresse1(std::uint32_t N) { return Dechiffre(N, &TypeUtilisateur::Adresse1); }
std::string TRequetesVisuUtilisateur::GetAdresse2(std::uint32_t N) { return Dechiffre(N, &TypeUtilisateur::Adresse2); }
std::string TRequetesVisuUtilisateur::GetAdresse3(std::uint32_t N) { return Dechiffre(N, &TypeUtilisateur::Adresse3); }
std::string TRequetesVisuUtilisateur::GetAdresse4(std::uint32_t N) { return Dechiffre(N, &TypeUtilisateur::Adresse4); }
std::string TRequetesVisuUtilisateur::GetCodePostal(std::uint32_t N) { return Dechiffre(N, &TypeUtilisateur::CodePostal); }

// Goes from the user to the city's row and returns its name. A missing row at either step gives an
// empty text; region and country work the same way.
std::string TRequetesVisuUtilisateur::GetVille(std::uint32_t ANumero)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  const TypeVilleBU* v = u ? FVilles->Ligne(u->NumeroVille) : nullptr;
  return v ? v->Nom : std::string();
}

std::string TRequetesVisuUtilisateur::GetRegion(std::uint32_t ANumero)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  const TypeRegionBU* r = u ? FRegions->Ligne(u->NumeroRegion) : nullptr;
  return r ? r->Nom : std::string();
}

std::string TRequetesVisuUtilisateur::GetPays(std::uint32_t ANumero)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  const TypePaysBU* p = u ? FPays->Ligne(u->NumeroPays) : nullptr;
  return p ? p->Nom : std::string();
}

std::string TRequetesVisuUtilisateur::GetCivilite(std::uint32_t ANumero)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  return u ? u->Civilite : std::string();
}

// Differs from GetLibelle in three ways: no fallback to the login, an empty text where GetLibelle
// repeats the first name, and blanks trimmed from both ends.
std::string TRequetesVisuUtilisateur::GetNomAffiche(std::uint32_t ANumero, std::uint8_t AFormat)
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  if (!u) return {};
  return Rogner(FormaterNomPrenom(u->Nom, {u->Prenom}, 0, std::string(), u->Civilite, AFormat));
}

TRequetesUtilisateur::TRequetesUtilisateur(TXiUtilisateur* AUtilisateurs, TXiGroupeUtilisateurs* AGroupes,
                                           TXiAffectationUtilisateur* AAffectations, TXiServeurDonnees* AServeursDonnees)
    : FUtilisateurs(AUtilisateurs), FGroupes(AGroupes), FAffectations(AAffectations), FServeursDonnees(AServeursDonnees)
{
}

// An unknown number counts as not being a super administrator.
bool TRequetesUtilisateur::EstSuperAdministrateur(std::uint32_t ANumero) const
{
  const TypeUtilisateur* u = FUtilisateurs->Ligne(ANumero);
  return u && TXiUtilisateur::EstSuperAdministrateur(*u);
}

// ---------------------------------------------------------------------------

TNetUtilisateur::TNetUtilisateur(TNetBase* ANetBase, TXiUtilisateur* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                                 std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FUtilisateurs(ATable)
{
}

namespace
{
// The braces fill the record by position, dialling code first and number second, so this order
// must match the type's fields.
TypeTelephoneChiffre TelephoneLu(const TypeNetTelephoneChiffre& ANet, IChiffreurBase* AChiffreur)
{
  return {ANet.Indicatif.EnChaineChiffree(AChiffreur), ANet.Numero.EnChaineChiffree(AChiffreur)};
}
TypeNetTelephoneChiffre TelephoneEcrit(const TypeTelephoneChiffre& A)
{
  return {TypeNetChaineChiffree::DepuisChaineChiffree(A.FIndicatif), TypeNetChaineChiffree::DepuisChaineChiffree(A.FNumero)};
}
}  // namespace

// Builds a memory row from the current layout. The users' table gives access to cities, regions
// and countries and is used without a null test, so the codec needs a table before it reads or
// writes rows.
TRef<IResultat> TNetUtilisateur::LireArticleNet(const TypeNetUtilisateur& N, TypeUtilisateur& A, std::int32_t)
{
  TRef<IResultat> e;
  // One borrowed cipherer serves all the enciphered fields of the row.
  IChiffreurBase* c = InfosArticle().ChiffreurBase.get();
  A.Ident = N.Ident;
  A.FonctionsUtilisateur = N.FonctionsUtilisateur;
  A.CaracteristiquesUtilisateur = N.CaracteristiquesUtilisateur;
  A.Civilite = N.Civilite;
  A.Nom = N.Nom;
  A.Prenom = N.Prenom;
  // Copied as it is, since both records hold the secret in the same type.
  A.SecretAuthentification = N.SecretAuthentification;
  // Unlike the plain texts around it, this part is deserialised as a whole, with the sensitive
  // level.
  A.GestionDoubleAuthentification = N.GestionDoubleAuthentification.Deserialiser(c, SD_Sensible);
  A.Adresse1 = N.Adresse1.EnChaineChiffree(c);
  A.Adresse2 = N.Adresse2.EnChaineChiffree(c);
  A.Adresse3 = N.Adresse3.EnChaineChiffree(c);
  A.Adresse4 = N.Adresse4.EnChaineChiffree(c);
  A.CodePostal = N.CodePostal.EnChaineChiffree(c);
  // Despite their names, the net record's three place fields hold Idents; they become row numbers
  // here. They pass false where the codec of secondary servers passes true for its data server.
  A.NumeroVille = NumeroDepuisIdent(FUtilisateurs->Villes(), N.NumeroVille, false, Table(), e, false, 0);
  A.NumeroRegion = NumeroDepuisIdent(FUtilisateurs->Regions(), N.NumeroRegion, false, Table(), e, false, 0);
  A.NumeroPays = NumeroDepuisIdent(FUtilisateurs->Pays(), N.NumeroPays, false, Table(), e, false, 0);
  A.Email = N.Email.EnChaineChiffree(c);
  A.TelephoneFixe = TelephoneLu(N.TelephoneFixe, c);
  A.TelephonePortable = TelephoneLu(N.TelephonePortable, c);
  A.AutorisationAccesConsoleHebergement = N.AutorisationAccesConsoleHebergement;
  A.MotDePasseTelechargementCertificat = N.MotDePasseTelechargementCertificat;
  A.DateGenerationMotDePasseTelechargementCertificat = N.DateGenerationMotDePasseTelechargementCertificat;
  // Not a stream field: rows that arrive this way are marked on reading.
  A.Synchronise = true;
  return e;
}

// Reverse of LireArticleNet, field for field, except Synchronise, which is not sent. A field added
// to one method has to be added to the other, or it would be lost on a round trip.
TRef<IResultat> TNetUtilisateur::EcrireArticleNet(const TypeUtilisateur& A, TypeNetUtilisateur& N, std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.FonctionsUtilisateur = A.FonctionsUtilisateur;
  N.CaracteristiquesUtilisateur = A.CaracteristiquesUtilisateur;
  N.Civilite = A.Civilite;
  N.Nom = A.Nom;
  N.Prenom = A.Prenom;
  N.SecretAuthentification = A.SecretAuthentification;
  N.GestionDoubleAuthentification = TypeNetGestionDoubleAuthentification::Depuis(A.GestionDoubleAuthentification, nullptr);
  N.Adresse1 = TypeNetChaineChiffree::DepuisChaineChiffree(A.Adresse1);
  N.Adresse2 = TypeNetChaineChiffree::DepuisChaineChiffree(A.Adresse2);
  N.Adresse3 = TypeNetChaineChiffree::DepuisChaineChiffree(A.Adresse3);
  N.Adresse4 = TypeNetChaineChiffree::DepuisChaineChiffree(A.Adresse4);
  N.CodePostal = TypeNetChaineChiffree::DepuisChaineChiffree(A.CodePostal);
  // Row numbers are turned into Idents before going out, although the target fields are called
  // Numero.
  N.NumeroVille = IdentDepuisNumero(FUtilisateurs->Villes(), A.NumeroVille, false, Table(), e, false, 0);
  N.NumeroRegion = IdentDepuisNumero(FUtilisateurs->Regions(), A.NumeroRegion, false, Table(), e, false, 0);
  N.NumeroPays = IdentDepuisNumero(FUtilisateurs->Pays(), A.NumeroPays, false, Table(), e, false, 0);
  N.Email = TypeNetChaineChiffree::DepuisChaineChiffree(A.Email);
  N.TelephoneFixe = TelephoneEcrit(A.TelephoneFixe);
  N.TelephonePortable = TelephoneEcrit(A.TelephonePortable);
  N.AutorisationAccesConsoleHebergement = A.AutorisationAccesConsoleHebergement;
  N.MotDePasseTelechargementCertificat = A.MotDePasseTelechargementCertificat;
  N.DateGenerationMotDePasseTelechargementCertificat = A.DateGenerationMotDePasseTelechargementCertificat;
  return e;
}

namespace
{
// Builds the description of one older layout: its version bound and a function that creates the
// codec when called. That function keeps the address of the caller's action pointer, so it must
// run while that variable still exists.
template <class TCodec>
TDescriptionNetTable::TCodecAncien CodecAncien(TypeVersion AAvant, TActionPLACreationIdSourceIdentifiantAvant6_0_0** AAction)
{
  return {std::move(AAvant), [AAction](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
            auto* c = Nouveau<TCodec>(B, B->BaseXi() ? B->BaseXi()->Table<TXiUtilisateur>() : nullptr, "Utilisateur",
                                      std::vector<std::uint32_t>{1}, T, I);
            // Null when there is no memory base or it is of another type; the action is then not
            // created.
            auto* base = dynamic_cast<TBaseXiUTI*>(B->BaseXi());
            // Applies strictly below 6.0.0: a 4.0.3 base gets the action, a 6.0.0 base does not.
            if (base && B->VersionBase() < TypeVersion({6, 0, 0}))
            {
              auto action = std::make_unique<TActionPLACreationIdSourceIdentifiantAvant6_0_0>(base);
              // The codec and the caller receive the raw pointer before ownership moves. After
              // std::move the local pointer is empty, so this order cannot be reversed.
              c->DefinirActionIdSources(action.get());
              *AAction = action.get();
              // From here the codec owns the action, which keeps the raw pointer it was given
              // above valid.
              c->AjouterActionPostLecture(std::move(action));
            }
            return c;
          }};
}
}  // namespace

// Describes the current and older layouts, lets the shared factory build the codec, then registers
// a converter if the base's version calls for it.
TNetXi* TInstanciateurUtilisateur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "Utilisateur";
  // Same version as the last bound in the list of older layouts below.
  d.VersionChiffrement = TypeVersion({8, 0, 10});
  d.Sensibilite = SD_Sensible;
  TActionPLACreationIdSourceIdentifiantAvant6_0_0* action = nullptr;
  // Bounds are kept in ascending order, each being the version before which its layout applies: a
  // 7.0.0 base is not below 6.0.1 but is below 7.0.1. A further layout goes at the end, with its
  // own bound.
  d.Anciens = {
      CodecAncien<TNetUtilisateurAvant_3_0_1>(TypeVersion({3, 0, 1}), &action),
      CodecAncien<TNetUtilisateurAvant_3_0_2>(TypeVersion({3, 0, 2}), &action),
      CodecAncien<TNetUtilisateurAvant_3_0_3>(TypeVersion({3, 0, 3}), &action),
      CodecAncien<TNetUtilisateurAvant_4_0_1>(TypeVersion({4, 0, 1}), &action),
      CodecAncien<TNetUtilisateurAvant_4_0_2>(TypeVersion({4, 0, 2}), &action),
      CodecAncien<TNetUtilisateurAvant_4_0_3>(TypeVersion({4, 0, 3}), &action),
      CodecAncien<TNetUtilisateurAvant_6_0_0>(TypeVersion({6, 0, 0}), &action),
      CodecAncien<TNetUtilisateurAvant_6_0_1>(TypeVersion({6, 0, 1}), &action),
      CodecAncien<TNetUtilisateurAvant_7_0_1>(TypeVersion({7, 0, 1}), &action),
      CodecAncien<TNetUtilisateurAvant_8_0_0>(TypeVersion({8, 0, 0}), &action),
      CodecAncien<TNetUtilisateurAvant_8_0_2>(TypeVersion({8, 0, 2}), &action),
      CodecAncien<TNetUtilisateurAvant_8_0_4>(TypeVersion({8, 0, 4}), &action),
      CodecAncien<TNetUtilisateurAvant_8_0_5>(TypeVersion({8, 0, 5}), &action),
      CodecAncien<TNetUtilisateurAvant_8_0_10>(TypeVersion({8, 0, 10}), &action),
  };
  // Used when no older layout applies; as above, the table may be null if the net base has no
  // memory base.
  d.Courant = [](TNetBase* ANetBase, std::uint32_t ATaille, const TypeInfosArticle& AInfos) -> TNetXi* {
    return Nouveau<TNetUtilisateur>(ANetBase, ANetBase->BaseXi() ? ANetBase->BaseXi()->Table<TXiUtilisateur>() : nullptr,
                                    "Utilisateur", std::vector<std::uint32_t>{1}, ATaille, AInfos);
  };
  // The cast expects a size that is not negative, as a negative one would wrap to a huge unsigned
  // value.
  TNetXi* t = InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
  auto* base = dynamic_cast<TBaseXiUTI*>(ANetBase->BaseXi());
  // Needs a codec, a memory base of the right type and a version below 8.0.9: 8.0.8 qualifies,
  // 8.0.9 does not.
  if (t && base && ANetBase->VersionBase() < TypeVersion({8, 0, 9}))
    if (TDictionnaireConvertisseurs* c = ANetBase->Convertisseurs())
    {
      IPersonnalisationApplicationNetBase* programme = ANetBase->Personnalisation();
      // Without a customisation object the flag is false.
      const bool supprimerSPR = programme && programme->Produit() == PKV_MIRELTOPRIM;
      // Registered after the codec is built, under a name that acts as its key in the dictionary.
      c->AjouterConvertisseur("TConvertisseurUtilisateurAvant8_0_9_0",
                              NouveauRef<TConvertisseurUtilisateurAvant8_0_9_0>(base, supprimerSPR));
    }
  // The factory's result is returned even when null, in which case no converter was added.
  return t;
}
