#include "adapters/keychain/keychain_key_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace qf {

namespace {

// Runs a keychain job to its end or to the time-out. False when it timed out.
bool run_job(QKeychain::Job& job, int timeout_ms)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) {
        loop.exec();
    }
    return finished;
}

// A finished job goes at once; one still waiting for the keyring goes by itself when it finishes, since the
// keyring's answer may still arrive for it.
void release(QKeychain::Job* job, bool finished)
{
    if (finished) {
        job->deleteLater();
    } else {
        job->setAutoDelete(true);
    }
}

} // namespace

KeychainKeyStore::KeychainKeyStore(QString service, QString entry, int timeout_ms)
    : m_service(std::move(service)), m_entry(std::move(entry)), m_timeout_ms(timeout_ms)
{
}

KeyLookup KeychainKeyStore::load_key()
{
    // Not deleted by itself while this call still reads its result; release() decides afterwards.
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_entry);
    KeyLookup result;
    const bool done = run_job(*job, m_timeout_ms);
    if (done) {
        if (job->error() == QKeychain::NoError) {
            const QByteArray data = job->binaryData();
            result = KeyLookup{KeyLookup::State::Found,
                               std::string(data.constData(), static_cast<std::size_t>(data.size()))};
        } else if (job->error() == QKeychain::EntryNotFound) {
            result.state = KeyLookup::State::Absent;
        }
    }
    release(job, done);
    return result;
}

bool KeychainKeyStore::store_key(const std::string& key)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_entry);
    job->setBinaryData(QByteArray(key.data(), static_cast<qsizetype>(key.size())));
    const bool done = run_job(*job, m_timeout_ms);
    const bool stored = done && job->error() == QKeychain::NoError;
    release(job, done);
    return stored;
}

} // namespace qf
