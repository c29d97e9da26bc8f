#pragma once

// Certificates for the download tests' https server, made with the openssl
// tool in a folder of the test's own: certificate authorities that no system
// trusts, and server certificates they sign.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>

namespace testtls {

// Runs the openssl tool in folder; true when it ended with code 0.
inline bool openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A new authority: name.pem (its certificate) and name.key in folder.
inline bool makeAuthority(const QString &folder, const QString &name)
{
    return openssl(folder,
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=keyCertSign"), QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".pem")});
}

// A certificate for address that signs itself, so no authority vouches for
// it: name.pem with name.key in folder.
inline bool makeSelfSigned(const QString &folder, const QString &name, const QString &address)
{
    return openssl(folder,
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + address, QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:") + address, QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".pem")});
}

// A server certificate for address, name.pem with name.key, signed by the
// authority made as authority.
inline bool makeServerCertificate(const QString &folder, const QString &name,
                                  const QString &authority, const QString &address)
{
    QFile extensions(folder + u'/' + name + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:" + address.toLatin1() +
                     "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    return openssl(folder,
                   {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + address,
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".csr")}) &&
           openssl(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                            name + QStringLiteral(".csr"), QStringLiteral("-CA"),
                            authority + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                            authority + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                            QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-extfile"), name + QStringLiteral(".ext"),
                            QStringLiteral("-out"), name + QStringLiteral(".pem")});
}

// A folder of certificates as OpenSSL looks them up by name hash.
inline bool makeHashedFolder(const QString &folder)
{
    return openssl(folder, {QStringLiteral("rehash"), folder});
}

// What a server needs to present the certificate made as name; a null
// configuration when it cannot be read.
inline QSslConfiguration serverConfiguration(const QString &folder, const QString &name)
{
    QFile certificate(folder + u'/' + name + QStringLiteral(".pem"));
    QFile key(folder + u'/' + name + QStringLiteral(".key"));
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return {};
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certificate.readAll(), QSsl::Pem));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace testtls
