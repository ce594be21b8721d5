/*
 * Builds the indexes and references of the three notification tables and converts their rows
 * between memory and file. In memory a row points to another by its row number, while the file
 * holds that row's Ident, so the target and context codecs translate through the linked tables in
 * both directions. Notifications point to no other table and only have their two strings
 * converted. At the end, each instantiator describes its table's codecs and hands the description
 * to InstancierNetTable, which chooses by the stored version of the base.
 */
#include "relay/users/NotificationsApplicatives.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/Utilisateurs.h"

TXiNotificationApplicativeCP_Base::TXiNotificationApplicativeCP_Base()
{
  // The field names are plain strings, so the compiler will not notice when a field of the row is
  // renamed; they must follow the KV_RECORD lists in the header.
  CreerIndex(false, {"GenreNotifApp", "Titre"}, 1);
  CreerIndex(false, {"DateCreation"}, 0);
}

TXiCibleNotificationApplicative_Base::TXiCibleNotificationApplicative_Base(TXiNotificationApplicative* ANotifications,
                                                                           TXiUtilisateur* AUtilisateurs)
    : FNotifications(ANotifications), FUtilisateurs(AUtilisateurs)
{
  CreerIndex(true, {"NumeroNotificationApplicative", "NumeroUtilisateur"}, 1);
  // The pair index above leads with the notification and so does not group the targets of one
  // user; this one does.
  CreerIndex(false, {"NumeroUtilisateur"}, 0);
}

void TXiCibleNotificationApplicative_Base::DeclarerReferencements(std::int32_t APosition)
{
  // The inherited declarations come first, then the two links of a target are added to them.
  TXiClientServeur<TypeCibleNotificationApplicative>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroNotificationApplicative", FNotifications, false);
  AjouterReferencementsSimples("NumeroUtilisateur", FUtilisateurs, false);
}

TXiContexteNotificationApplicative_Base::TXiContexteNotificationApplicative_Base(TXiNotificationApplicative* ANotifications,
                                                                                 TXiUtilisateur* AUtilisateurs)
    : FNotifications(ANotifications), FUtilisateurs(AUtilisateurs)
{
  CreerIndex(false, {"NumeroNotificationApplicative"}, 0);
  CreerIndex(false, {"GenreContexte", "NumeroContexte"}, 1);
}

void TXiContexteNotificationApplicative_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeContexteNotificationApplicative>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroNotificationApplicative", FNotifications, false);
  // NumeroContexte has no fixed target table: the value of GenreContexte in the same row decides
  // which table the number belongs to.
  AjouterReferencementsParGenre(TypeInfo<TypeGenreContexteNotifApp>(), false, "NumeroContexte", "GenreContexte", false);
}

TXiClientServeur_* TXiContexteNotificationApplicative_Base::TableContextes(TypeGenreContexteNotifApp AGenre) const
{
  // A new genre needs its table here as well, otherwise both conversions of a context row look up
  // its number or Ident with a null table.
  return AGenre == GContexteNotif_Utilisateur ? FUtilisateurs : nullptr;
}

// ---------------------------------------------------------------------------

namespace
{
// A template because the current and the older layout are distinct types with the same six field
// names. A field added to the current layout alone cannot be read here, as the older type would no
// longer compile.
template <class TNet>
void LireNotification(const TNet& N, TypeNotificationApplicativeCP& A, IChiffreurBase* AChiffreur)
{
  A.Ident = N.Ident;
  A.GenreNotifApp = N.GenreNotifApp;
  // Title and message stay in the enciphered string type in memory; the cipher is handed over for
  // the conversion from the stored form.
  A.Titre = N.Titre.EnChaineChiffree(AChiffreur);
  A.Message = N.Message.EnChaineChiffree(AChiffreur);
  A.DateExpiration = N.DateExpiration;
  A.DateCreation = N.DateCreation;
}
}  // namespace

TRef<IResultat> TNetNotificationApplicativeUTI::LireArticleNet(const TypeNetNotificationApplicative& N, TypeNotificationApplicativeCP& A,
                                                               std::int32_t)
{
  // The cipher was put into the row settings by InstancierNetTable and is null when the net base
  // has no BaseXi.
  LireNotification(N, A, InfosArticle().ChiffreurBase.get());
  return {};
}

TRef<IResultat> TNetNotificationApplicativeUTI::EcrireArticleNet(const TypeNotificationApplicativeCP& A, TypeNetNotificationApplicative& N,
                                                                 std::int32_t, std::uint32_t)
{
  N.Ident = A.Ident;
  N.GenreNotifApp = A.GenreNotifApp;
  // Writing takes no cipher, unlike reading: the stored string is made directly from the
  // enciphered one in memory.
  N.Titre = TypeNetChaineChiffree::DepuisChaineChiffree(A.Titre);
  N.Message = TypeNetChaineChiffree::DepuisChaineChiffree(A.Message);
  N.DateExpiration = A.DateExpiration;
  N.DateCreation = A.DateCreation;
  return {};
}

TRef<IResultat> TNetNotificationApplicativeUTIAvant_8_0_6::LireArticleNet(const TypeNetNotificationApplicativeAvant_8_0_6& N,
                                                                          TypeNotificationApplicativeCP& A, std::int32_t)
{
  LireNotification(N, A, InfosArticle().ChiffreurBase.get());
  return {};
}

TNetCibleNotificationApplicative::TNetCibleNotificationApplicative(TNetBase* ANetBase, TXiCibleNotificationApplicative* ATable,
                                                                   std::string ANom, std::vector<std::uint32_t> AVersion,
                                                                   std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FCibles(ATable)
{
}

// Both lookups share the result e, so the second one runs even when the first has reported a
// problem, and the caller receives whatever was gathered. A null FCibles passes null tables on
// instead of being dereferenced.
TRef<IResultat> TNetCibleNotificationApplicative::LireArticleNet(const TypeNetCibleNotificationApplicative& N,
                                                                 TypeCibleNotificationApplicative& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.Lu = N.Lu;
  A.NumeroNotificationApplicative =
      NumeroDepuisIdent(FCibles ? FCibles->Notifications() : nullptr, N.IdentNotificationApplicative, true, Table(), e, false, 0);
  A.NumeroUtilisateur = NumeroDepuisIdent(FCibles ? FCibles->Utilisateurs() : nullptr, N.IdentUtilisateur, true, Table(), e, false, 0);
  return e;
}

// Mirror of LireArticleNet: the two row numbers become Idents again through the same two tables.
// Both directions must use the same table for a field, or a stored link would come back pointing
// to another row.
TRef<IResultat> TNetCibleNotificationApplicative::EcrireArticleNet(const TypeCibleNotificationApplicative& A,
                                                                   TypeNetCibleNotificationApplicative& N, std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.Lu = A.Lu;
  N.IdentNotificationApplicative =
      IdentDepuisNumero(FCibles ? FCibles->Notifications() : nullptr, A.NumeroNotificationApplicative, true, Table(), e, false, 0);
  N.IdentUtilisateur = IdentDepuisNumero(FCibles ? FCibles->Utilisateurs() : nullptr, A.NumeroUtilisateur, true, Table(), e, false, 0);
  return e;
}

TNetContexteNotificationApplicative::TNetContexteNotificationApplicative(TNetBase* ANetBase, TXiContexteNotificationApplicative* ATable,
                                                                         std::string ANom, std::vector<std::uint32_t> AVersion,
                                                                         std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FContextes(ATable)
{
}

TRef<IResultat> TNetContexteNotificationApplicative::LireArticleNet(const TypeNetContexteNotificationApplicative& N,
                                                                    TypeContexteNotificationApplicative& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.GenreContexte = N.GenreContexte;
  // The bytes are copied unchanged in both directions.
  A.Info = N.Info;
  A.NumeroNotificationApplicative =
      NumeroDepuisIdent(FContextes ? FContextes->Notifications() : nullptr, N.IdentNotificationApplicative, true, Table(), e, false, 0);
  // The genre of the row must be known before its Ident can be resolved, since an Ident is looked
  // up in one table only. For GContexteNotif_Utilisateur that is the user table; any other value
  // gives a null table.
  A.NumeroContexte =
      NumeroDepuisIdent(FContextes ? FContextes->TableContextes(N.GenreContexte) : nullptr, N.IdentContexte, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetContexteNotificationApplicative::EcrireArticleNet(const TypeContexteNotificationApplicative& A,
                                                                      TypeNetContexteNotificationApplicative& N, std::int32_t,
                                                                      std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.GenreContexte = A.GenreContexte;
  N.Info = A.Info;
  N.IdentNotificationApplicative =
      IdentDepuisNumero(FContextes ? FContextes->Notifications() : nullptr, A.NumeroNotificationApplicative, true, Table(), e, false, 0);
  // The table is chosen from the genre being stored beside the Ident, so a later read makes the
  // same choice.
  N.IdentContexte =
      IdentDepuisNumero(FContextes ? FContextes->TableContextes(A.GenreContexte) : nullptr, A.NumeroContexte, true, Table(), e, false, 0);
  return e;
}

namespace
{
// Returns a factory that builds TCodec over the base's TTable, or over a null table when the net
// base has no BaseXi. The lambda keeps only the pointer ATag, so the text must outlive it; the
// callers pass string literals.
template <class TCodec, class TTable>
TDescriptionNetTable::TFabrique Fabrique(const char* ATag)
{
  return [ATag](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TCodec>(B, B->BaseXi() ? B->BaseXi()->Table<TTable>() : nullptr, ATag, std::vector<std::uint32_t>{1}, T, I);
  };
}
}  // namespace

TNetXi* TInstanciateurNotificationApplicative::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "NOTIFICATIONAPPLICATIVE";
  // Without a VersionMin the table exists in bases of every version. A base at 8.0.5 is read by
  // the older codec, one at 8.0.6 by the current one.
  d.Anciens.push_back(
      {TypeVersion({8, 0, 6}), Fabrique<TNetNotificationApplicativeUTIAvant_8_0_6, TXiNotificationApplicative>("NOTIFICATIONAPPLICATIVE")});
  d.Courant = Fabrique<TNetNotificationApplicativeUTI, TXiNotificationApplicative>("NOTIFICATIONAPPLICATIVE");
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurCibleNotificationApplicative::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne,
                                                               bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "CIBLENOTIFICATIONAPPLICATIVE";
  d.VersionMin = TypeVersion({8, 0, 0, 0});
  d.Courant = Fabrique<TNetCibleNotificationApplicative, TXiCibleNotificationApplicative>("CIBLENOTIFICATIONAPPLICATIVE");
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurContexteNotificationApplicative::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne,
                                                                  bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "CONTEXTENOTIFICATIONAPPLICATIVE";
  // Same limit as for the targets, so a base holds both tables or neither of them.
  d.VersionMin = TypeVersion({8, 0, 0, 0});
  d.Courant = Fabrique<TNetContexteNotificationApplicative, TXiContexteNotificationApplicative>("CONTEXTENOTIFICATIONAPPLICATIVE");
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
