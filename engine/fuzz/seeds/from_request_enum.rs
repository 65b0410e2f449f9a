#[from_request(via(Extract), rejection(Rejected))]
enum Payload {
    Text(String),
    Number { value: u64 },
    Empty,
}
