/*
 * Gives the user base's net tables their shared constructor, picks a table's codec by the stored
 * version of the base, and moves the server state blocks through a transfer stream.
 * InstancierNetTable settles the encryption settings first, then calls one factory and registers
 * the codec it built. The state blocks follow a strict sequence of marker, count and rows, so the
 * reader must make the same calls in the same order as the writer.
 */
#include "relay/users/NetXiBaseUtilisateurs.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"

KV_CLASSE_IMPL(TNetXiBaseUtilisateurs)

TNetXiBaseUtilisateurs::TNetXiBaseUtilisateurs(TNetBase* ANetBase, TXiClientServeur_* ATable, std::string ANom,
                                               std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                               TypeInfosArticle AInfosArticle)
    : TNetXiTrans(static_cast<IBaseFichierNet*>(ANetBase), ANetBase ? ANetBase->BaseXi() : nullptr, ATable, std::move(ANom),
                  std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FNetBase(ANetBase)
{
}

TNetXi* InstancierNetTable(TNetBase* ANetBase, const TDescriptionNetTable& ADescription, std::uint32_t ATailleMoyenne,
                           bool ACacheServeurOptimise)
{
  (void)ACacheServeurOptimise;  // no server cache on this side
  // ANetBase must not be null here, unlike in the constructor above, which accepts a null base.
  const TypeVersion version = ANetBase->VersionBase();
  if (!ADescription.VersionMin.Numeros.empty() && version < ADescription.VersionMin) return nullptr;
  TypeInfosArticle infos;
  if (ANetBase->BaseXi()) infos.ChiffreurBase = TRef<IChiffreurBase>(ANetBase->BaseXi()->ChiffreurBase());
  // True from VersionChiffrement on, that version included; an empty VersionChiffrement leaves it
  // false for every base.
  infos.PersistanceChiffree =
      !ADescription.VersionChiffrement.Numeros.empty() && !(version < ADescription.VersionChiffrement);
  infos.SensibiliteDonnees = ADescription.Sensibilite;
  const TDescriptionNetTable::TFabrique* fabrique = &ADescription.Courant;
  // The first match wins, so Anciens must ascend. With one entry Avant = 8.0.6, a base at 8.0.5
  // takes the older codec and one at 8.0.6 keeps Courant.
  for (const auto& a : ADescription.Anciens)
    if (version < a.Avant)
    {
      fabrique = &a.Fabrique;
      break;
    }
  TNetXi* t = (*fabrique)(ANetBase, ATailleMoyenne, infos);
  ANetBase->EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(t));
  return t;
}

void TBlocEtatsServeurs::Ecrire(IFormatter* AFormateur, TXiClientServeur_& ATable, const TLecture& ALire)
{
  AFormateur->WriteInteger(cMarqueur);
  AFormateur->WriteInteger(ATable.NombreArticles());
  for (std::uint32_t n : ATable.ListeNumeros())
  {
    const TEtat e = ALire(n);
    // The Ident goes out instead of the row number, and Lire turns it back into the number its own
    // table uses.
    AFormateur->WriteCardinal(ATable.IdentDeNumero(n));
    AFormateur->WriteByte(e.Etat);
    AFormateur->WriteGUID(e.UtilisePar);
  }
}

namespace
{
void LireEntete(IFormatter* AFormateur, TXiClientServeur_& ATable)
{
  if (AFormateur->ReadInteger() != TBlocEtatsServeurs::cMarqueur) throw Exception(NetXiBaseUtilisateurs_RS_Decalage);
  if (AFormateur->ReadInteger() != ATable.NombreArticles()) throw Exception(NetXiBaseUtilisateurs_RS_DecalageNombreArticles);
}
}  // namespace

void TBlocEtatsServeurs::Lire(IFormatter* AFormateur, TXiClientServeur_& ATable, const TEcriture& AEcrire)
{
  LireEntete(AFormateur, ATable);
  const std::int32_t nombre = ATable.NombreArticles();
  for (std::int32_t i = 0; i < nombre; ++i)
  {
    const std::uint32_t ident = AFormateur->ReadCardinal();
    TEtat e;
    e.Etat = AFormateur->ReadByte();
    e.UtilisePar = AFormateur->ReadGUID();
    const std::uint32_t numero = ATable.NumeroDeIdent(ident);
    // An Ident unknown to this table gives 0 and is dropped, but its state and GUID have already
    // been read, so the next entry still starts at the right place.
    if (numero != 0) AEcrire(numero, e);
  }
}

// The count is written although no entries follow it. Such a block must be read by
// LireSansEntrees, since Lire would take the bytes after it for rows.
void TBlocEtatsServeurs::EcrireSansEntrees(IFormatter* AFormateur, TXiClientServeur_& ATable)
{
  AFormateur->WriteInteger(cMarqueur);
  AFormateur->WriteInteger(ATable.NombreArticles());
}

void TBlocEtatsServeurs::LireSansEntrees(IFormatter* AFormateur, TXiClientServeur_& ATable) { LireEntete(AFormateur, ATable); }

namespace
{
TBlocEtatsNet* BlocEtats(TNetBase& ANetBase, const char* ATag)
{
  // A missing table and a codec that does not implement TBlocEtatsNet both give null here and
  // raise the same exception.
  auto* b = dynamic_cast<TBlocEtatsNet*>(ANetBase.NetDonneeParNom(ATag));
  if (!b) throw Exception(std::string("Table absente de la base : ") + ATag);
  return b;
}
}  // namespace

void EcrireEtatsServeurs(TNetBase& ANetBase, IFormatter* AFormateur)
{
  BlocEtats(ANetBase, "ServeurDonnees")->EcrireEtats(AFormateur);
  BlocEtats(ANetBase, "ServeurSecondaire")->EcrireEtats(AFormateur);
}

void LireEtatsServeurs(TNetBase& ANetBase, IFormatter* AFormateur)
{
  BlocEtats(ANetBase, "ServeurDonnees")->LireEtats(AFormateur);
  BlocEtats(ANetBase, "ServeurSecondaire")->LireEtats(AFormateur);
}
