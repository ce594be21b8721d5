/*
 * Opens, checks and creates the files of the users' base. The format class makes formatters on a
 * file or on another formatter, and the list offers that one class for writing and reading alike.
 * On a full read, the header is refused if the base does not accept the product that wrote it.
 * Creating the parameters file restricts its access rights from the start.
 */
#include "relay/users/FormatBaseUtilisateurs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/FichierReseau.h"

KV_CLASSE_IMPL(TNetFormatterBaseUtilisateurs)
KV_CLASSE_IMPL(TListeNetFormatterClassBaseUtilisateurs)
KV_CLASSE_IMPL(TNetFichierParametresUtilisateurs)

const TNetFormatterBaseUtilisateursClasse* TNetFormatterBaseUtilisateursClasse::Instance()
{
  // A single instance, built at the first call and shared by everyone, so format classes can be
  // compared by address.
  static const TNetFormatterBaseUtilisateursClasse s;
  return &s;
}

TNetFormatter* TNetFormatterBaseUtilisateursClasse::CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const
{
  return Nouveau<TNetFormatterBaseUtilisateurs>(this, AFichier, std::move(ASource));
}

TNetFormatter* TNetFormatterBaseUtilisateursClasse::CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const
{
  return Nouveau<TNetFormatterBaseUtilisateurs>(this, AFormateur, std::move(ASource));
}

TRef<IResultat> TNetFormatterBaseUtilisateurs::LireEnteteFichier(TypeStrategieCertificatChiffrement AStrategie,
                                                                 TConstructeurSquelette* AConstructeur, bool AEnteteSeule)
{
  // The header must be read first, since the check below asks which product wrote the file.
  TRef<IResultat> r = TNetDatabaseFormatter::LireEnteteFichier(AStrategie, AConstructeur, AEnteteSeule);
  // Reading the header alone, or with a skeleton constructor, stops here without checking the
  // product.
  if (AEnteteSeule || AConstructeur) return r;
  IInterface* base = FBase;
  // The formatter's own base comes first; the file's is only a fallback.
  if (!base && Fichier()) base = Fichier()->GetBase();
  // A base that does not offer this interface has no say, and the file is accepted whoever wrote
  // it.
  if (TRef<IAcceptationProduitBase> acceptation = Supports<IAcceptationProduitBase>(base))
    if (!acceptation->AccepteProduit(ProduitEcrivain()))
      throw EExceptionLectureStream(NouveauRef<TErreur>(LoadResString(FormatBaseUtilisateurs_RS_MauvaisProduit)));
  return r;
}

TListeNetFormatterClassBaseUtilisateurs::TListeNetFormatterClassBaseUtilisateurs(TRef<IInterface> AChiffrement)
    : TListeNetFormatterClass(std::move(AChiffrement))
{
  // Called once the base part is complete; during the base's own constructor a virtual call would
  // not reach this class.
  Initialiser();
}

void TListeNetFormatterClassBaseUtilisateurs::Remplir(TNetFormatterClass& AEcriture, std::vector<TNetFormatterClass>& ALecture)
{
  AEcriture = TNetFormatterBaseUtilisateursClasse::Instance();
  ALecture = {TNetFormatterBaseUtilisateursClasse::Instance()};
}

TRef<IResultat> TNetFichierParametresUtilisateurs::Creer(TypeModeOuvertureFichier AMode)
{
  // Made here first, for its owner only: the open that follows keeps an existing file's mode.
  const std::string chemin = GetNomComplet();
  // O_EXCL makes the open succeed only if the file did not exist, so a valid fd means it was made
  // here.
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Closed at once, but its value is kept: the unlink below tests it, so a file that was already
  // there is never removed.
  if (fd >= 0) ::close(fd);
  TRef<IResultat> r = TFichierNetBase::Creer(AMode);
  // An empty file left behind would read as a damaged base next time.
  if (r && r->EstErreur() && fd >= 0) ::unlink(chemin.c_str());
  return r;
}
