// The official SignalR JS client's side of bench_hub_throughput, started by it with node:
//   node bench.mjs push    <hubUrl> <count> <invokeEvery>   (Seq of the payload inside Data)
//   node bench.mjs records <hubUrl> <count> <invokeEvery>   (User.Gold of the payload record)
//   node bench.mjs invoke <hubUrl> <count>
// Prints one JSON line with its figures on stdout.
import * as signalR from "@microsoft/signalr";

const [mode, url, countText, everyText] = process.argv.slice(2);
const count = Number(countText);

function connect() {
    return new signalR.HubConnectionBuilder()
        .withUrl(url, { transport: signalR.HttpTransportType.WebSockets })
        .configureLogging(signalR.LogLevel.Error)
        .build();
}

function percentile(sorted, p) {
    return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// How each mode's handler reads the sequence number from the payload record inside Data.
const sequenceOf = {
    push: (payload) => payload.Seq,
    records: (payload) => payload.User.Gold,
};

async function push(readSequence) {
    const invokeEvery = Number(everyText);
    const connection = connect();
    let received = 0;
    let ordered = true;
    let calls = 0;
    let answered = 0;
    let answersMatch = true;
    let started = 0n;
    let resolveDone;
    const done = new Promise((resolve) => (resolveDone = resolve));
    const finishIfDone = () => {
        if (received === count && answered === calls) resolveDone();
    };
    connection.on("NOTIFY", (message) => {
        // The same work as the C++ handler: the payload record inside Data is parsed and read.
        const seq = readSequence(JSON.parse(message.Data));
        if (seq !== received) ordered = false;
        ++received;
        if (received === count) elapsedNs = process.hrtime.bigint() - started;
        if (received % invokeEvery === 0) {
            ++calls;
            const request = { Seq: received };
            connection.invoke("ClientRequest", request).then(
                (result) => {
                    ++answered;
                    if (!result || result.Seq !== request.Seq) answersMatch = false;
                    finishIfDone();
                },
                () => {
                    ++answered;
                    answersMatch = false;
                    finishIfDone();
                },
            );
        }
        finishIfDone();
    });
    let elapsedNs = 0n;
    await connection.start();
    started = process.hrtime.bigint();
    await done;
    await connection.stop();
    const seconds = Number(elapsedNs) / 1e9;
    console.log(JSON.stringify({ received, ordered, calls, answered, answersMatch, seconds, rate: received / seconds }));
}

async function invoke() {
    const connection = connect();
    await connection.start();
    const samples = [];
    for (let i = 0; i < count; ++i) {
        const request = { OperationCode: "PING", Data: `{"Seq":${i}}`, Code: "", Version: 9 };
        const t0 = process.hrtime.bigint();
        const result = await connection.invoke("ClientRequest", request);
        samples.push(Number(process.hrtime.bigint() - t0) / 1000);
        if (!result || result.Data !== request.Data) throw new Error(`wrong answer to call ${i}`);
    }
    await connection.stop();
    // The first calls warm up the JIT and the connection; they are not counted.
    const sorted = samples.slice(Math.min(1000, samples.length / 10)).sort((a, b) => a - b);
    console.log(JSON.stringify({ calls: samples.length, p50: percentile(sorted, 50), p99: percentile(sorted, 99) }));
}

try {
    if (mode in sequenceOf) await push(sequenceOf[mode]);
    else if (mode === "invoke") await invoke();
    else throw new Error(`unknown mode ${mode}`);
} catch (e) {
    console.error(String(e));
    process.exit(1);
}
